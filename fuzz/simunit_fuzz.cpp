// One simulated unit fed any messages from the ZOZ: frames of every command
// (downloads too), ACKs, NAKs and junk, with its timers run between
// messages. Input: one byte picking the unit and its faults, then messages,
// each a length byte and that many bytes (what follows the message code).

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "signsim/Scenario.h"
#include "signsim/Unit.h"

namespace {

class Host final : public signsim::UnitHost {
public:
    void SendFromUnit(int node, signsim::Bytes payload, uint32_t) override {
        if (payload.empty() || signsim::UnitIndex(node) < 0) std::abort();
        ++sent;
    }
    uint64_t Schedule(uint32_t, std::function<void()> fn) override {
        timers.emplace(++lastId, std::move(fn));
        return lastId;
    }
    void Cancel(uint64_t id) override { timers.erase(id); }
    void Trace(const std::string&) override {}

    // Fires the timers in the order they were set, those they set too (bounded).
    void RunTimers() {
        for (int i = 0; i < 64 && !timers.empty(); ++i) {
            auto fn = std::move(timers.begin()->second);
            timers.erase(timers.begin());
            fn();
        }
    }

    std::map<uint64_t, std::function<void()>> timers;
    uint64_t lastId = 0;
    int sent = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const signsim::Scenario defaults = signsim::Scenario::Default();
    const uint8_t pick = data[0];
    signsim::UnitConfig config = defaults.units[pick % 5];
    config.preload = false;  // memory as erased flash: every run starts the same, quickly
    config.history.resize(config.history.size() % 40);
    signsim::Faults& f = config.faults;
    if (pick & 0x08) f.foreignNode = signsim::kNodes[(pick % 5 + 1) % 5], f.foreignCount = -1;
    if (pick & 0x10) f.versionNode = 4;
    if (pick & 0x20) f.oversizeLen = 600, f.oversizeCount = -1;
    if (pick & 0x40) f.stallAfterBlock = 2;
    if (pick & 0x80) f.nakRequests = 1, f.loseAcks = 1;

    Host host;
    signsim::Unit unit(config, 1, host);
    const uint8_t code = static_cast<uint8_t>(0x20 + config.node);
    for (size_t i = 1; i < size;) {
        const size_t n = std::min<size_t>(data[i], size - i - 1);
        std::vector<uint8_t> msg{code};
        msg.insert(msg.end(), data + i + 1, data + i + 1 + n);
        unit.OnMessage(msg.data(), msg.size());
        host.RunTimers();
        i += 1 + n;
    }
    (void)unit.State();
    return 0;
}
