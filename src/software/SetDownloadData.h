#pragma once

// Cutting the parsed image into the download store's blocks: the common step
// of the download window and the command-line tool, after zCheckCRC.

#include <cstdint>

#include "link/DownloadStore.h"
#include "software/CrcInfo.h"

namespace ZOZ {

// Units are loaded at the image offset plus this address.
inline constexpr uint32_t kLoadAddressBase = 0x400000;

struct tDOWNLOAD_PREP {
    bool ok = false;
    uint32_t bytesMax = 0;    // bytes to send (the store's dwDownTotal)
    uint32_t abortPoint = 0;  // bytesMax * 98 / 100: no abort once the count passes it
};

// Fills `store` from the image for kind `FilePtn`: the regions (fixed for the
// application and boot kinds, which are written back into iStartIdx and
// iBinLen; the parsed extent for the data kinds), byDownInfo (total length
// and load address, big-endian), and blocks of at most 217 bytes that never
// span two regions. A set whose blocks would not fit the store is refused
// with a message before anything is changed.
tDOWNLOAD_PREP SetDownloadData(_tCRC_INFO& info, Communication::tSOFT_DOWN_STORE& store,
                               int FilePtn);

}  // namespace ZOZ
