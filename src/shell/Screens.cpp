#include "Screens.h"

#include "screens/FChildBaseForm.h"
#include "screens/ScreenHost.h"
#include "screens/software/FAddToSW.h"
#include "screens/software/FCRC.h"
#include "screens/software/FSoftDLfromZOZ.h"
#include "screens/software/FSoftDownSelect.h"
#include "screens/software/FSoftVer.h"

namespace ZOZ {

void CreateFeatureScreens(ScreenHost& host, std::array<FChildBaseForm*, kChildCount>& children) {
    // One line a screen, in child order.
    children[Index(Child::SoftVer)] = new FSoftVer(&host);
    children[Index(Child::SoftDown)] = new FSoftDownSelect(&host);
    children[Index(Child::CRC)] = new FCRC(&host);
    children[Index(Child::SoftDLfromZOZ)] = new FSoftDLfromZOZ(&host);
    children[Index(Child::AddToSW)] = new FAddToSW(&host);
    (void)host;
    (void)children;
}

}  // namespace ZOZ
