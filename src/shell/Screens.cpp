/*
 * Creates each feature screen with the host and stores it in its slot of the window's screen
 * array. Each constructor registers its answer routes with the host as it runs, so the creation
 * order fixes the order in which the screens receive answers. The log view type fills three slots,
 * told apart by the log type passed to it. Slots not assigned here keep the value the caller gave
 * them.
 */
#include "Screens.h"

#include "screens/FChildBaseForm.h"
#include "screens/ScreenHost.h"
#include "screens/logs/FLogSelect.h"
#include "screens/logs/FLogView.h"
#include "screens/software/FAddToSW.h"
#include "screens/software/FCRC.h"
#include "screens/software/FSoftDLfromZOZ.h"
#include "screens/software/FSoftDownSelect.h"
#include "screens/software/FSoftVer.h"
#include "screens/diagnostics/FMonitoring.h"
#include "screens/diagnostics/FPatternTest.h"
#include "screens/diagnostics/FSTestSelect.h"
#include "screens/diagnostics/FVisualTest.h"

namespace ZOZ {

// The screens are created with new and kept only through the array; the caller then places each
// filled slot in its own sub-window.
void CreateFeatureScreens(ScreenHost& host, std::array<FChildBaseForm*, kChildCount>& children) {
    // In child order: answers of a pattern reach its screens in the order
    // they registered (the version screen before the download screen).
    children[Index(Child::SoftVer)] = new FSoftVer(&host);
    children[Index(Child::LogSelect)] = new FLogSelect(&host);
    children[Index(Child::Hist)] = new FLogView(&host, Logs::LogType::HistoricalData);
    children[Index(Child::STestSelect)] = new FSTestSelect(&host);
    children[Index(Child::STestDL)] = new FLogView(&host, Logs::LogType::SelfTestDownload);
    children[Index(Child::Monitoring)] = new FMonitoring(&host);
    children[Index(Child::ViewFile)] = new FLogView(&host, Logs::LogType::ViewData);
    children[Index(Child::SoftDown)] = new FSoftDownSelect(&host);
    children[Index(Child::CRC)] = new FCRC(&host);
    children[Index(Child::SoftDLfromZOZ)] = new FSoftDLfromZOZ(&host);
    children[Index(Child::AddToSW)] = new FAddToSW(&host);
    children[Index(Child::VisualTest)] = new FVisualTest(&host);
    children[Index(Child::PatternTest)] = new FPatternTest(&host);
}

}  // namespace ZOZ
