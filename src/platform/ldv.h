#pragma once

// The network-interface driver: five calls, each returning a 16-bit status,
// 0 for success. The device name picks the backend: backends register a
// factory under a name prefix ("SIM", "udp:") and the first one that accepts
// the name serves the device. An unknown name fails to open.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Event;
}

enum LdvStatus : short {
    LDV_OK = 0,
    LDV_NOT_FOUND = 1,         // no backend knows the device name
    LDV_NOT_OPEN = 2,          // the handle is not an open device
    LDV_NO_MSG = 3,            // ldv_read: no message is waiting
    LDV_BUFFER_TOO_SMALL = 4,  // ldv_read: the waiting message was longer than the buffer
    LDV_DEVICE_ERROR = 5,      // the backend failed (link down, peer gone)
    LDV_INVALID_ARG = 6,
};

short ldv_open(const char* name, short* handle);
short ldv_close(short handle);
short ldv_read(short handle, void* msg_p, unsigned short len);
short ldv_write(short handle, const void* msg_p, unsigned short len);
short ldv_register_event(short handle, platform::Event* event);

namespace platform {

// One open device of a backend. Calls may come from several threads.
class LdvDevice {
public:
    virtual ~LdvDevice() = default;
    // Copies the next incoming message into `buffer`; its length goes to
    // `length`. LDV_NO_MSG when none waits; a message longer than
    // `capacity` is dropped with LDV_BUFFER_TOO_SMALL.
    virtual short Read(void* buffer, unsigned short capacity, unsigned short& length) = 0;
    virtual short Write(const void* message, unsigned short length) = 0;
    // The event set whenever a message arrives (nullptr: none).
    virtual void RegisterEvent(Event* event) = 0;
};

// Hands a message taken from a backend's inbox to the caller by the rule of
// LdvDevice::Read: copied with its length, or LDV_BUFFER_TOO_SMALL (and so
// dropped) when it is longer than `capacity`.
short LdvCopyMessage(const std::vector<uint8_t>& msg, void* buffer, unsigned short capacity,
                     unsigned short& length);

// Returns a device for `name`, or nullptr when the name is not this backend's.
using LdvFactory = std::function<std::unique_ptr<LdvDevice>(const std::string& name)>;

// Adds (or replaces) the backend `id`; backends are asked in the order added.
void LdvAddBackend(const std::string& id, LdvFactory factory);
void LdvRemoveBackend(const std::string& id);

// Why the last ldv_open of this process failed, in one line for the trace
// log and the terminal ("lon:eth0: eth0 is not a LON interface ..."); empty
// when it succeeded or no backend said why. Backends set it when they refuse.
std::string LdvOpenProblem();
void LdvSetOpenProblem(const std::string& why);

}  // namespace platform
