#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace ZOZ {

// The About box, with the release taken from the program's own version and
// the trace log's place, so that a technician can find it for a fault report.
class FAbout : public QDialog {
public:
    explicit FAbout(QWidget* owner = nullptr, const QString& traceLog = QString());

    QLabel* Label2 = nullptr;
    QLabel* label5 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblTraceLog = nullptr;
    QPushButton* cmdOK = nullptr;
};

}  // namespace ZOZ
