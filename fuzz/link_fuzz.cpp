// The receive path of the link: one request at a time to a scripted unit on
// a fake interface. Every message the ZOZ writes (the request, a repeat, an
// ACK or a NAK) releases the unit's next message: the input's bytes after an
// incoming message header, so they reach the frame cutting, the frame check
// and the sequence. The exchange must end (the link becomes free) within a
// bound whatever the unit sends.
//
// Input: one byte picking the request, then messages, each a length byte and
// that many bytes (STX frame, ACK, NAK or anything).

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "link/CZComManage.h"
#include "link/ComDefs.h"
#include "link/ComParam.h"
#include "platform/Event.h"
#include "platform/ldv.h"

namespace {

using namespace ZOZ::Communication;
using Bytes = std::vector<uint8_t>;

struct Script {
    std::mutex mutex;
    std::deque<Bytes> pending;   // released one per written application message
    std::deque<Bytes> incoming;  // waiting to be read
    platform::Event* arrival = nullptr;
};

Script& TheScript() {
    static Script s;
    return s;
}

class ScriptedDevice final : public platform::LdvDevice {
public:
    short Read(void* buffer, unsigned short capacity, unsigned short& length) override {
        Script& s = TheScript();
        std::lock_guard lk(s.mutex);
        if (s.incoming.empty()) return LDV_NO_MSG;
        Bytes m = std::move(s.incoming.front());
        s.incoming.pop_front();
        if (m.size() > capacity) return LDV_BUFFER_TOO_SMALL;
        std::copy(m.begin(), m.end(), static_cast<uint8_t*>(buffer));
        length = static_cast<unsigned short>(m.size());
        return LDV_OK;
    }
    short Write(const void* message, unsigned short length) override {
        Script& s = TheScript();
        std::lock_guard lk(s.mutex);
        // 0x14: an application message towards a unit; others configure the interface.
        if (length > 0 && static_cast<const uint8_t*>(message)[0] == 0x14 && !s.pending.empty()) {
            s.incoming.push_back(std::move(s.pending.front()));
            s.pending.pop_front();
            if (s.arrival) s.arrival->Set();
        }
        return LDV_OK;
    }
    void RegisterEvent(platform::Event* event) override {
        std::lock_guard lk(TheScript().mutex);
        TheScript().arrival = event;
    }
};

// An incoming message header as the interface delivers a unit's message.
Bytes Incoming(const uint8_t* body, size_t n) {
    Bytes m(17, 0);
    m[0] = 0x18;
    m[1] = static_cast<uint8_t>(n + 15);
    m[2] = 0x40;
    m[3] = 0x08;
    m[4] = static_cast<uint8_t>(n + 1);
    m[5] = 0x01;
    m[6] = 1;
    m[9] = 0x01;
    m[16] = 0x21;
    m.insert(m.end(), body, body + n);
    return m;
}

CZComManage& Link() {
    static const bool registered = [] {
        platform::LdvAddBackend(
            "fuzz", [](const std::string& name) -> std::unique_ptr<platform::LdvDevice> {
                if (name != "FUZZ") return nullptr;
                return std::make_unique<ScriptedDevice>();
            });
        return true;
    }();
    (void)registered;
    // Short answer waits keep an exchange that runs out of messages short.
    static CZComManage link("FUZZ", tLINK_TIMEOUTS{40, 40, 20});
    return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CZComManage& link = Link();
    if (size == 0) return 0;
    struct Req {
        int32_t ptn;
        Bytes data;
    };
    static const Req kRequests[] = {
        {PTN_CONNECT, {}},   {PTN_SOFT_VER, {}},      {PTN_DATA_VER, {}},      {PTN_HIST_DATA, {}},
        {PTN_IO_STATUS, {}}, {PTN_CRC_CHECK, {0x01}}, {PTN_SELF_TEST, {0x80}},
    };
    const Req& r = kRequests[data[0] % (sizeof kRequests / sizeof kRequests[0])];
    {
        Script& s = TheScript();
        std::lock_guard lk(s.mutex);
        s.pending.clear();
        s.incoming.clear();
        for (size_t i = 1; i < size;) {
            const size_t n = std::min<size_t>(data[i], size - i - 1);
            s.pending.push_back(Incoming(data + i + 1, n));
            i += 1 + n;
        }
    }
    _tCOM_REQUEST_PARAM req;
    req.CNCT = CNCT_IIS1;
    req.command_ptn = r.ptn;
    req.iPriority = 1;
    req.dwDataLen = static_cast<uint32_t>(r.data.size());
    req.pbyData = r.data.empty() ? nullptr : r.data.data();
    // Answers are copied, as every receiver does; the bytes live only during the call.
    if (!link.Request(&req, [](_tCOM_RESPONSE_PARAM* rsp) {
            if (rsp->pbyData && rsp->dwDataLen > 0) {
                const Bytes copy(rsp->pbyData, rsp->pbyData + rsp->dwDataLen);
                (void)copy;
            }
        }))
        std::abort();  // the previous exchange did not let go of the link
    // An exchange that never ends is a fault like a crash.
    if (!link.WaitIdle(20000)) std::abort();
    return 0;
}
