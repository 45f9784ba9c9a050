/*
 * Builds the About box as a column of centred labels showing the release from the program's
 * version numbers and the location of the trace log. A single OK button closes it as accepted.
 */
#include "FAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "screens/Version.h"

namespace ZOZ {

FAbout::FAbout(QWidget* owner, const QString& traceLog) : QDialog(owner) {
    setObjectName("FAbout");
    setWindowTitle("About this RX-9 ZOZ Software");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 24, 36, 18);
    layout->setSpacing(8);
    // Creates a label, stores it through the referenced public member and stacks it, so the order
    // of these calls is the order on screen.
    auto add = [&](QLabel*& field, const char* name, const QString& text) {
        field = new QLabel(text);
        field->setObjectName(QString::fromLatin1(name));
        field->setAlignment(Qt::AlignCenter);
        layout->addWidget(field);
    };
    add(Label2, "Label2", "Sign System");
    add(label5, "label5", "Portable Test Equipment Software");
    // A major version of 3 and a minor of 1 read "Release 3.1".
    add(Label3, "Label3",
        QString("Release %1.%2").arg(kProgramVersionMajor).arg(kProgramVersionMinor));
    add(Label4, "Label4", "Feb. 28. 2008");
    add(lblTraceLog, "lblTraceLog",
        traceLog.isEmpty() ? QString("No trace log") : "Trace log: " + traceLog);
    // Selectable, so the path can be copied into a report.
    lblTraceLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblTraceLog->setWordWrap(true);
    QFont big = Label2->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    Label2->setFont(big);
    label5->setFont(big);
    layout->addSpacing(10);
    cmdOK = new QPushButton("OK");
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdOK->setMinimumWidth(90);
    layout->addWidget(cmdOK, 0, Qt::AlignCenter);
    connect(cmdOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // At least 340 pixels wide. The size is fixed before centring, so rect() already has its final
    // size.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

}  // namespace ZOZ
