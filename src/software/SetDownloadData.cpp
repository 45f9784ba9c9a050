/*
 * Chooses the image regions to download for a kind, checks that they fit inside the image and
 * inside the store's block slots, writes the eight-byte information header, and copies the regions
 * block by block into the store, returning the total and the abort point.
 */
#include "software/SetDownloadData.h"

#include <cstring>
#include <string>

#include "platform/Message.h"
#include "platform/Trace.h"
#include "software/SoftKind.h"

namespace ZOZ {
namespace {

using Communication::kDownBlockSize;
using Communication::kDownBlockSlots;

struct Region {
    int64_t start;
    int64_t length;
};

// A region always yields at least one block, an empty one when it is empty.
int64_t BlocksFor(int64_t length) {
    // With a block size of B, a length of 0 or of B gives 1 block, and a length of B+1 gives 2.
    return length <= kDownBlockSize ? 1 : (length + kDownBlockSize - 1) / kDownBlockSize;
}

void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

}  // namespace

tDOWNLOAD_PREP SetDownloadData(_tCRC_INFO& info, Communication::tSOFT_DOWN_STORE& store,
                               int FilePtn) {
    tDOWNLOAD_PREP result;
    const tSOFT_KIND* kind = zSoftKind(FilePtn);
    if (!kind) {
        zDebugOutput(">> SetDownloadData: unknown kind %d\n", FilePtn);
        return result;
    }

    Region regions[2];
    int regionCount = 1;
    // The application kind is sent as two regions split at kAppNriStart, the second running up to
    // the kind's CRC length.
    if (FilePtn == 1) {
        regions[0] = {0, kAppNriStart};
        regions[1] = {kAppNriStart, kind->crcLen - kAppNriStart};
        regionCount = 2;
    } else if (FilePtn == 2) {
        regions[0] = {0, kind->crcLen};
    } else {
        // Every kind other than 1 and 2 uses the start and length found by the parse.
        regions[0] = {info.iStartIdx[0], info.iBinLen[0]};
    }

    int64_t blocks = 0;
    int64_t total = 0;
    bool inImage = true;
    for (int r = 0; r < regionCount; ++r) {
        const Region& reg = regions[r];
        // A negative start or length, or a region running past the 2 MiB image, is refused just
        // like one with too many blocks.
        if (reg.start < 0 || reg.length < 0 || reg.start + reg.length > kImageSize) inImage = false;
        blocks += BlocksFor(reg.length);
        total += reg.length;
    }
    if (!inImage || blocks > kDownBlockSlots) {
        std::string text = "The software set is too large for SW DOWNLOAD (" +
                           std::to_string(total) + " bytes; at most " +
                           std::to_string(kDownBlockSlots * kDownBlockSize) +
                           " bytes can be downloaded).";
        zDebugOutput(">> %s\n", text.c_str());
        platform::ShowMessage(platform::MsgKind::Error, text);
        return result;
    }

    // Kinds 1 and 2 write their fixed regions back into info; the other kinds already took theirs
    // from it.
    if (regionCount == 2 || FilePtn == 2) {
        for (int r = 0; r < regionCount; ++r) {
            info.iStartIdx[r] = static_cast<int32_t>(regions[r].start);
            info.iBinLen[r] = static_cast<int32_t>(regions[r].length);
        }
    }

    store.dwDownTotal = 0;
    std::memset(store.byDownBlock, 0, sizeof store.byDownBlock);
    std::memset(store.iDownBlockLen, 0, sizeof store.iDownBlockLen);
    // Header bytes 0 to 3 hold the total and bytes 4 to 7 hold the first region's start plus
    // kLoadAddressBase, both big-endian.
    PutBE32(store.byDownInfo, static_cast<uint32_t>(total));
    PutBE32(store.byDownInfo + 4, static_cast<uint32_t>(regions[0].start) + kLoadAddressBase);

    int slot = 0;
    for (int r = 0; r < regionCount; ++r) {
        int64_t pos = regions[r].start;
        int64_t remaining = regions[r].length;
        for (;;) {
            // The loop stops after a short block or once nothing is left, so an empty region
            // stores one zero-length block and an exact multiple of B stores no extra empty block,
            // matching BlocksFor and keeping slot within kDownBlockSlots.
            int len = remaining > kDownBlockSize ? kDownBlockSize : static_cast<int>(remaining);
            std::memcpy(store.byDownBlock[slot], info.byBin + pos, static_cast<size_t>(len));
            store.iDownBlockLen[slot] = len;
            ++slot;
            pos += len;
            remaining -= len;
            if (len < kDownBlockSize || remaining == 0) break;
        }
        store.dwDownTotal += static_cast<uint32_t>(regions[r].length);
    }
    store.iDownBlockCnt = slot;

    result.ok = true;
    result.bytesMax = store.dwDownTotal;
    // The product is formed in 64 bits so that bytesMax * 98 cannot wrap; for example, 131072
    // gives 128450.
    result.abortPoint = static_cast<uint32_t>(uint64_t{result.bytesMax} * 98 / 100);
    return result;
}

}  // namespace ZOZ
