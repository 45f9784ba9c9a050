// The software-set parsers: a set of any kind read from its files into the
// image and its CRC, as the download and CRC screens do. The first byte
// picks the kind (1-5); the rest is the set's first file (.mot) and, for
// the application, its second file (.NRI) after the separator. A set that
// parses is cut into download blocks.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "software/SetDownloadData.h"
#include "software/SoftKind.h"
#include "software/zSoftImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzzsupport::QuietMessages(), true);
    (void)quiet;
    // One image for the whole run, as the application keeps it.
    static auto info = std::make_unique<ZOZ::_tCRC_INFO>();
    if (size == 0) return 0;
    const int kind = 1 + data[0] % 5;
    const ZOZ::tSOFT_KIND* k = ZOZ::zSoftKind(kind);
    const auto files = fuzzsupport::Split(data + 1, size - 1, 2);

    const std::string folder = fuzzsupport::TempDir() + "/set";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < k->fileCount; ++i)
        fuzzsupport::WriteTemp(std::string("set/") + k->files[i], files[static_cast<size_t>(i)]);

    if (!ZOZ::zDownloadFileCheck(*info, folder, 1, kind)) std::abort();
    const std::atomic<int32_t> busy{0};
    if (!ZOZ::zCheckCRC(*info, busy, kind)) return 0;
    // A set that parsed is cut into the download's blocks.
    static auto store = std::make_unique<ZOZ::Communication::tSOFT_DOWN_STORE>();
    const ZOZ::tDOWNLOAD_PREP prep = ZOZ::SetDownloadData(*info, *store, kind);
    if (prep.ok && prep.bytesMax != store->dwDownTotal) std::abort();
    return 0;
}
