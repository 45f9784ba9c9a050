// The saved-log reader: any file opened for viewing, as the log view and
// `zozctl view` open it.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "logs/SelfTestLogData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteTemp(
        "LOG.TXT", std::string_view(reinterpret_cast<const char*>(data), size));
    const ZOZ::Logs::SelfTestLogData viewer(ZOZ::Logs::LogType::ViewData);
    const ZOZ::Logs::LogReadResult r = viewer.GetLogs(path, 0);
    if (r.ok && !r.error.empty()) std::abort();
    return 0;
}
