#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace ZOZ {

// The About box, with the release taken from the program's own version.
class FAbout : public QDialog {
public:
    explicit FAbout(QWidget* owner = nullptr);

    QLabel* Label2 = nullptr;
    QLabel* label5 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* cmdOK = nullptr;
};

}  // namespace ZOZ
