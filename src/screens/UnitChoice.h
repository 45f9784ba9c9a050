#pragma once

// The "Connect Equipment" group that every screen addressing one unit
// shares: five radio buttons, IIS1 preselected, giving the unit's
// _tCONNECT_PTN value (1, 2, 3, 4 or 7).

#include <QGroupBox>
#include <array>
#include <cstdint>
#include <functional>

class QRadioButton;

namespace ZOZ {

class UnitChoice : public QGroupBox {
public:
    explicit UnitChoice(QWidget* parent = nullptr);

    // The chosen unit.
    int32_t Unit() const;
    // Chooses `cnct`; false (and nothing changes) for anything not a unit.
    bool SetUnit(int32_t cnct);
    // Called with the new unit whenever the choice changes.
    void OnChanged(std::function<void(int32_t cnct)> handler) { mChanged = std::move(handler); }

    QRadioButton* Button(int32_t cnct) const;

    QRadioButton* rdo_IIS1 = nullptr;
    QRadioButton* rdo_IIS2 = nullptr;
    QRadioButton* rdo_SDS1 = nullptr;
    QRadioButton* rdo_SDS2 = nullptr;
    QRadioButton* rdo_EDS = nullptr;

private:
    std::array<QRadioButton*, 5> mButtons{};
    std::function<void(int32_t)> mChanged;
};

}  // namespace ZOZ
