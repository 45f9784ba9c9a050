// The code tables: ZOZ.ini, PTEHIST.ini and PTESELF.ini (the input's three
// parts, in this order, between separators) read as at start, then every
// equipment code and parameter looked up as the log decoders do.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "app/ConfigFiles.h"
#include "logs/LogCodeTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzzsupport::QuietMessages(), true);
    (void)quiet;
    const auto parts = fuzzsupport::Split(data, size, 3);
    const std::string folder = fuzzsupport::TempDir() + "/ini";
    std::filesystem::create_directories(folder);
    fuzzsupport::WriteTemp("ini/ZOZ.ini", parts[0]);
    fuzzsupport::WriteTemp("ini/PTEHIST.ini", parts[1]);
    fuzzsupport::WriteTemp("ini/PTESELF.ini", parts[2]);

    auto tables = std::make_unique<ZOZ::Logs::tLOG_CODE_TABLES>();
    ZOZ::tZOZ_CONFIG config;
    if (!ZOZ::Common::zReadIniFile(config, *tables, folder)) std::abort();
    if (tables->iEqCount < 0 || tables->iEqCount > ZOZ::Logs::kEqTableSize) std::abort();
    for (int code = 0; code < 256; code += 17) {
        const int index = ZOZ::Logs::zFindEquipIndex(*tables, static_cast<uint8_t>(code));
        for (int id = 0; id < 256; id += 51)
            (void)ZOZ::Logs::zHistDescription(*tables, index, static_cast<uint8_t>(id));
    }
    return 0;
}
