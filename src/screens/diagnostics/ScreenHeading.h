#pragma once

// The bold heading at the top of the test screens, as the menus draw theirs.

#include <QFont>
#include <QLabel>
#include <QString>

namespace ZOZ::testscreens {

inline QLabel* MakeHeading(const char* name, const QString& text) {
    auto* heading = new QLabel(text);
    heading->setObjectName(QString::fromLatin1(name));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    heading->setFont(font);
    return heading;
}

}  // namespace ZOZ::testscreens
