#include "Screens.h"

#include "screens/FChildBaseForm.h"
#include "screens/ScreenHost.h"
#include "screens/tests/FMonitoring.h"
#include "screens/tests/FPatternTest.h"
#include "screens/tests/FSTestSelect.h"
#include "screens/tests/FVisualTest.h"

namespace ZOZ {

void CreateFeatureScreens(ScreenHost& host, std::array<FChildBaseForm*, kChildCount>& children) {
    // One line a screen, in child order.
    children[Index(Child::STestSelect)] = new FSTestSelect(&host);
    children[Index(Child::Monitoring)] = new FMonitoring(&host);
    children[Index(Child::VisualTest)] = new FVisualTest(&host);
    children[Index(Child::PatternTest)] = new FPatternTest(&host);
}

}  // namespace ZOZ
