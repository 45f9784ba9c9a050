#pragma once

// "ADD TO AVAILABLE SOFTWARE": copies a checked software set from any folder
// into the store under a version the operator types.

#include <QStringList>
#include <cstdint>
#include <string>

#include "screens/FChildBaseForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ZOZ {

class ScreenHost;

class FAddToSW : public FChildBaseForm {
public:
    FAddToSW();
    explicit FAddToSW(ScreenHost* parent);

    // The window activates the screen: the store's kind folders are made and
    // the fields emptied.
    void EnableControls(int32_t connect) override;
    // The screen's own controls, with the wait cursor while they are off.
    void EnableControls(bool flag);
    void FAddToSW_Activated();

    void SelectItemChanged(bool bClear);
    // 0 application, 1 boot, 2 EDS, 3 IIS, 4 SDS, 9 none.
    int GetCheck() const;
    void GetFileNames(QStringList& aryFileList) const;
    // The kind (FilePtn) of the chosen radio button; 0 for none.
    int ChosenFilePtn() const;

    void btnOpen_Click();
    void button1_Click();
    void button2_Click();

    std::string mSwFolder;

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    void EnableTimer(bool shown);
    // The folder is no usable set: nothing of it can be added.
    void ForgetSet();
    std::string StoreRoot() const;

    ScreenHost* mParent = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rdo_App = nullptr;
    QRadioButton* rdo_IIS = nullptr;
    QRadioButton* rdo_SDS = nullptr;
    QRadioButton* rdo_EDS = nullptr;
    QRadioButton* rdo_Boot = nullptr;
    QLabel* label2 = nullptr;
    QLineEdit* textBox1 = nullptr;
    QPushButton* btnOpen = nullptr;
    QLabel* label3 = nullptr;
    QLineEdit* textBox2 = nullptr;
    QLabel* label5 = nullptr;
    QListWidget* listBox1 = nullptr;
    QPushButton* button1 = nullptr;
    QPushButton* button2 = nullptr;
};

}  // namespace ZOZ
