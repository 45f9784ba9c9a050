/*
 * Builds a group box with one radio button per unit, taking labels and codes from kAllUnits, and
 * maps between the checked button and its unit code. mButtons and kAllUnits are read side by side
 * by index in every method, so kAllUnits needs at least five entries in the same order as the
 * buttons. The constructor wires each button's toggled signal to the handler stored in mChanged.
 * Unit, Button and SetUnit each search that index pairing.
 */
#include "UnitChoice.h"

#include <QHBoxLayout>
#include <QRadioButton>

#include "link/ComDefs.h"

namespace ZOZ {

using namespace Communication;

UnitChoice::UnitChoice(QWidget* parent) : QGroupBox("Connect Equipment", parent) {
    setObjectName("grpbx_EM");
    auto* row = new QHBoxLayout(this);
    for (size_t i = 0; i < mButtons.size(); ++i) {
        const char* name = zUnitName(kAllUnits[i]);
        auto* button = new QRadioButton(QString::fromLatin1(name), this);
        button->setObjectName(QStringLiteral("rdo_") + QString::fromLatin1(name));
        row->addWidget(button);
        mButtons[i] = button;
        const int32_t unit = kAllUnits[i];
        // Only the button that turns on reports. The one turning off also emits toggled(false), so
        // each change of choice calls the handler once.
        connect(button, &QRadioButton::toggled, this, [this, unit](bool on) {
            if (on && mChanged) mChanged(unit);
        });
    }
    rdo_IIS1 = mButtons[0];
    rdo_IIS2 = mButtons[1];
    rdo_SDS1 = mButtons[2];
    rdo_SDS2 = mButtons[3];
    rdo_EDS = mButtons[4];
    // This runs before any OnChanged call can store a handler, so mChanged is empty and the
    // initial choice is not reported.
    rdo_IIS1->setChecked(true);
}

int32_t UnitChoice::Unit() const {
    for (size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i]->isChecked()) return kAllUnits[i];
    // With no button checked, the answer falls back to CNCT_IIS1.
    return CNCT_IIS1;
}

QRadioButton* UnitChoice::Button(int32_t cnct) const {
    for (size_t i = 0; i < mButtons.size(); ++i)
        if (kAllUnits[i] == cnct) return mButtons[i];
    return nullptr;
}

bool UnitChoice::SetUnit(int32_t cnct) {
    QRadioButton* button = Button(cnct);
    if (!button) return false;
    button->setChecked(true);
    return true;
}

}  // namespace ZOZ
