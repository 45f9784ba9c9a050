// The simulator's scenario reader: any scenario file, loaded as
// `zoz-signsim --scenario` and the SIM:<file> device load it.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "signsim/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteTemp(
        "scenario.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    std::string error;
    const auto sc = signsim::LoadScenarioFile(path, &error);
    // Refused or read: never both, never neither.
    if (sc.has_value() == !error.empty()) std::abort();
    return 0;
}
