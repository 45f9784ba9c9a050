#include "Screens.h"

#include "screens/FChildBaseForm.h"
#include "screens/ScreenHost.h"

namespace ZOZ {

void CreateFeatureScreens(ScreenHost& host, std::array<FChildBaseForm*, kChildCount>& children) {
    // One line a screen, in child order.
    (void)host;
    (void)children;
}

}  // namespace ZOZ
