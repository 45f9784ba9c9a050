#pragma once

// The one application-wide state, allocated once on the heap by the main
// window (or by zozctl). It holds only data; each group is declared in the
// folder that uses it so no lower folder needs this header.

#include <atomic>
#include <cstdint>

#include "app/ConfigFiles.h"
#include "link/DownloadStore.h"
#include "logs/LogCodeTables.h"
#include "software/CrcInfo.h"

struct CPTEApp {
    // Leading integer fields: the first one is cleared right after construction.
    int32_t iReserved = 0;
    std::atomic<int32_t> iCrcBusy{0};  // a screen shows parse progress

    ZOZ::tZOZ_CONFIG stConfig;
    ZOZ::Logs::tLOG_CODE_TABLES stCodeTables;
    ZOZ::Communication::tSOFT_DOWN_STORE stDownStore;
    ZOZ::_tCRC_INFO stCrcInfo;
};
