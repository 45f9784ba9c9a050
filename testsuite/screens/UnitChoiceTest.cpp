// The "Connect Equipment" group shared by the screens that address one unit.

#include <gtest/gtest.h>

#include <QRadioButton>
#include <vector>

#include "link/ComDefs.h"
#include "screens/UnitChoice.h"

using namespace ZOZ;
using namespace ZOZ::Communication;

// Clicks every radio button in turn, ending on IIS1. The callback should see each unit's node
// once, and the group should end back on its preselected unit.
TEST(UnitChoice, RadioButtonsGiveTheUnitsNodeAndIIS1IsPreselected) {
    UnitChoice group;
    EXPECT_EQ(group.objectName(), "grpbx_EM");
    EXPECT_EQ(group.title(), "Connect Equipment");
    EXPECT_EQ(group.Unit(), CNCT_IIS1);
    std::vector<int32_t> changes;
    group.OnChanged([&](int32_t cnct) { changes.push_back(cnct); });
    const struct {
        const char* name;
        const char* text;
        int32_t cnct;
    } buttons[] = {{"rdo_IIS2", "IIS2", 2}, {"rdo_SDS1", "SDS1", 3}, {"rdo_SDS2", "SDS2", 4},
                   {"rdo_EDS", "EDS", 7},   {"rdo_IIS1", "IIS1", 1}};
    // Each click must both fire OnChanged and update Unit() before the next button is tried.
    for (const auto& b : buttons) {
        auto* radio = group.findChild<QRadioButton*>(b.name);
        ASSERT_NE(radio, nullptr) << b.name;
        EXPECT_EQ(radio->text(), b.text);
        radio->click();
        EXPECT_EQ(group.Unit(), b.cnct) << b.name;
    }
    EXPECT_EQ(changes, (std::vector<int32_t>{2, 3, 4, 7, 1}));
    // No button gives 5, so SetUnit refuses it and keeps IIS1. A known unit is accepted and checks
    // its button.
    EXPECT_FALSE(group.SetUnit(5));
    EXPECT_EQ(group.Unit(), CNCT_IIS1);
    EXPECT_TRUE(group.SetUnit(CNCT_EDS));
    EXPECT_TRUE(group.rdo_EDS->isChecked());
}
