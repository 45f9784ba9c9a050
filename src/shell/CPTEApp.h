#pragma once

// The one application-wide state, allocated once on the heap by the main
// window (or by zozctl). It holds only data; each group is declared in the
// folder that uses it so no lower folder needs this header.

#include <cstdint>

#include "link/DownloadStore.h"

struct CPTEApp {
    // Leading integer fields: the first one is cleared right after construction.
    int32_t iReserved = 0;

    ZOZ::Communication::tSOFT_DOWN_STORE stDownStore;
};
