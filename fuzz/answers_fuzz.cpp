// The answer decoders on exact-size heap copies of an answer frame, as the
// window and zozctl hand them over: historical and self-test logs, versions,
// the on-board CRC text and the Unit-ID. The first byte picks the decoder
// and the unit; the rest is the frame from STX.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "app/ConfigFiles.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "logs/HistoricalLogData.h"
#include "logs/SelfTestLogData.h"
#include "software/CrcText.h"
#include "software/SoftVersion.h"
#include "diagnostics/TestRequests.h"

namespace {

// The shipped code tables, so descriptions are looked up as in the field.
const ZOZ::Logs::tLOG_CODE_TABLES& Tables() {
    static auto tables = [] {
        fuzzsupport::QuietMessages();
        auto t = std::make_unique<ZOZ::Logs::tLOG_CODE_TABLES>();
        ZOZ::tZOZ_CONFIG config;
        if (!ZOZ::Common::zReadIniFile(config, *t, ZOZ_DIST_DIR)) std::abort();
        return t;
    }();
    return *tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& tables = Tables();
    if (size == 0) return 0;
    static const int32_t kCnct[] = {0, 1, 2, 3, 4, 7, 5, 255};
    const uint8_t pick = data[0];
    const int32_t cnct = kCnct[(pick >> 3) % 8];
    const int32_t len = static_cast<int32_t>(size - 1);
    // Exact size: nothing past the frame is readable.
    std::unique_ptr<uint8_t[]> frame(new uint8_t[size - 1 ? size - 1 : 1]);
    std::copy(data + 1, data + size, frame.get());
    const uint8_t* f = len ? frame.get() : nullptr;

    switch ((pick & 7) % 6) {
        case 0:
        case 1: {
            // As the log screen and zozctl: from COM on, the frame length less 2.
            if (len < 2 + ZOZ::Communication::FRM_COM) break;
            ZOZ::Logs::HistoricalLogData hist(tables);
            ZOZ::Logs::SelfTestLogData self(ZOZ::Logs::LogType::SelfTestDownload);
            ZOZ::Logs::LogData& log =
                (pick & 7) == 0 ? static_cast<ZOZ::Logs::LogData&>(hist) : self;
            // Twice: the second answer goes on from the first's records.
            for (int i = 0; i < 2; ++i)
                if (auto lines = log.SetLogs(f + ZOZ::Communication::FRM_COM, len - 2))
                    if (static_cast<int32_t>(lines->size()) > log.LogCount()) std::abort();
            (void)log.GetLogs();
            (void)log.MakeHeader();
            break;
        }
        case 2:
            for (auto which : {ZOZ::SoftVerRows::AppAndBoot, ZOZ::SoftVerRows::AppOnly,
                               ZOZ::SoftVerRows::BootOnly})
                for (const std::string& row : ZOZ::zVersionRows(f, len, cnct, which))
                    (void)ZOZ::zVersionFromStoreRow(row);
            break;
        case 3:
            (void)ZOZ::zBoardCrcText(f, len);
            break;
        case 4:
            (void)std::string(ZOZ::Diagnostics::zUnitIdStatus(f, len));
            break;
        case 5:
            (void)ZOZ::zVersionRows(f, len, cnct);
            (void)ZOZ::zBoardCrcText(f, len);
            (void)std::string(ZOZ::Diagnostics::zUnitIdStatus(f, len));
            break;
    }
    return 0;
}
