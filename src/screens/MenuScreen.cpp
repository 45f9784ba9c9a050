/*
 * Lays out the small menu screens. AddHeading installs the screen's layout and creates the grid,
 * then AddPrompt and AddItem fill the grid one row at a time through the shared Layout.
 */
#include "MenuScreen.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ZOZ::menuscreen {

QLabel* AddHeading(QWidget* screen, Layout& layout, const char* name, const QString& text) {
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->setSpacing(18);
    auto* heading = new QLabel(text);
    heading->setObjectName(QString::fromLatin1(name));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    heading->setFont(font);
    outer->addWidget(heading);
    // Later calls add to this grid, so AddHeading must come first, and only once per screen.
    layout.rows = new QGridLayout;
    layout.rows->setHorizontalSpacing(24);
    layout.rows->setVerticalSpacing(14);
    layout.rows->setColumnStretch(1, 1);
    outer->addLayout(layout.rows);
    // The stretch after the grid keeps the rows at the top of the screen.
    outer->addStretch(1);
    return heading;
}

QLabel* AddPrompt(Layout& layout, const char* name, const QString& text) {
    auto* prompt = new QLabel(text);
    prompt->setObjectName(QString::fromLatin1(name));
    // A prompt spans both columns and takes a row of its own.
    layout.rows->addWidget(prompt, layout.nextRow++, 0, 1, 2);
    return prompt;
}

QPushButton* AddItem(Layout& layout, const char* buttonName, const QString& buttonText,
                     const char* labelName, const QString& labelText, QLabel** label) {
    auto* button = new QPushButton(buttonText);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setMinimumSize(200, 36);
    auto* text = new QLabel(labelText);
    text->setObjectName(QString::fromLatin1(labelName));
    layout.rows->addWidget(button, layout.nextRow, 0);
    layout.rows->addWidget(text, layout.nextRow++, 1);
    // The label pointer is optional; passing null skips handing the description back.
    if (label) *label = text;
    return button;
}

}  // namespace ZOZ::menuscreen
