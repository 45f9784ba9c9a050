#include "Screens.h"

#include "screens/FChildBaseForm.h"
#include "screens/ScreenHost.h"
#include "screens/logs/FLogSelect.h"
#include "screens/logs/FLogView.h"

namespace ZOZ {

void CreateFeatureScreens(ScreenHost& host, std::array<FChildBaseForm*, kChildCount>& children) {
    // One line a screen, in child order.
    (void)host;
    (void)children;
    children[Index(Child::LogSelect)] = new FLogSelect(&host);
    children[Index(Child::Hist)] = new FLogView(&host, Logs::LogType::HistoricalData);
    children[Index(Child::STestDL)] = new FLogView(&host, Logs::LogType::SelfTestDownload);
    children[Index(Child::ViewFile)] = new FLogView(&host, Logs::LogType::ViewData);
}

}  // namespace ZOZ
