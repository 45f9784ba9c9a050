/*
 * Keeps the driver's process-wide state in one registry built at first use: factories in the order
 * added, open devices by handle, the next handle and the last open's problem. ldv_open asks each
 * factory in turn and files the first device it gets; the other calls look up the handle and
 * forward to that device.
 */
#include "ldv.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, platform::LdvFactory>> backends;
    // Shared so a call in progress keeps its device alive after ldv_close has removed it from the
    // map.
    std::map<short, std::shared_ptr<platform::LdvDevice>> open;
    short nextHandle = 1;
    std::string openProblem;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::shared_ptr<platform::LdvDevice> device(short handle) {
    auto& r = registry();
    std::lock_guard lk(r.mutex);
    auto it = r.open.find(handle);
    return it == r.open.end() ? nullptr : it->second;
}

}  // namespace

namespace platform {

short LdvCopyMessage(const std::vector<uint8_t>& msg, void* buffer, unsigned short capacity,
                     unsigned short& length) {
    // A message of exactly capacity bytes fits; a 20-byte message for capacity 16 gives
    // LDV_BUFFER_TOO_SMALL, with nothing copied and length untouched.
    if (msg.size() > capacity) return LDV_BUFFER_TOO_SMALL;
    // An empty message has no bytes (and no storage) to copy.
    if (!msg.empty()) std::memcpy(buffer, msg.data(), msg.size());
    length = static_cast<unsigned short>(msg.size());
    return LDV_OK;
}

void LdvAddBackend(const std::string& id, LdvFactory factory) {
    auto& r = registry();
    std::lock_guard lk(r.mutex);
    for (auto& entry : r.backends) {
        if (entry.first == id) {
            // Replacing keeps the backend's place in the asking order.
            entry.second = std::move(factory);
            return;
        }
    }
    r.backends.emplace_back(id, std::move(factory));
}

std::string LdvOpenProblem() {
    auto& r = registry();
    std::lock_guard lk(r.mutex);
    return r.openProblem;
}

void LdvSetOpenProblem(const std::string& why) {
    auto& r = registry();
    std::lock_guard lk(r.mutex);
    r.openProblem = why;
}

void LdvRemoveBackend(const std::string& id) {
    auto& r = registry();
    std::lock_guard lk(r.mutex);
    std::erase_if(r.backends, [&](const auto& entry) { return entry.first == id; });
}

}  // namespace platform

short ldv_open(const char* name, short* handle) {
    if (!name || !handle) return LDV_INVALID_ARG;
    auto& r = registry();
    // Factories are copied under the lock, so adding or removing a backend meanwhile does not
    // change this open.
    std::vector<platform::LdvFactory> factories;
    {
        std::lock_guard lk(r.mutex);
        for (auto& entry : r.backends)
            factories.push_back(entry.second);
        // Cleared first, so a backend that refuses can leave its reason with LdvSetOpenProblem and
        // no reason from an earlier open survives.
        r.openProblem.clear();
    }
    // Factories run unlocked: opening a device may take a while (sockets, threads).
    for (auto& factory : factories) {
        std::unique_ptr<platform::LdvDevice> dev = factory(name);
        if (!dev) continue;
        std::lock_guard lk(r.mutex);
        // Skips handles still open and values at or below zero, so 0 and negatives are never
        // handed out; after 32767 the count restarts at 1.
        while (r.open.count(r.nextHandle) || r.nextHandle <= 0) {
            r.nextHandle = static_cast<short>(r.nextHandle <= 0 ? 1 : r.nextHandle + 1);
        }
        *handle = r.nextHandle++;
        r.open.emplace(*handle, std::move(dev));
        r.openProblem.clear();
        return LDV_OK;
    }
    std::lock_guard lk(r.mutex);
    // A backend's own reason wins; the generic text is used only when none was given.
    if (r.openProblem.empty())
        r.openProblem = std::string(name) + ": no network interface of that name";
    return LDV_NOT_FOUND;
}

short ldv_close(short handle) {
    std::shared_ptr<platform::LdvDevice> dev;
    {
        auto& r = registry();
        std::lock_guard lk(r.mutex);
        auto it = r.open.find(handle);
        if (it == r.open.end()) return LDV_NOT_OPEN;
        dev = std::move(it->second);
        r.open.erase(it);
    }
    // Detaches the caller's event so the device no longer signals it once the handle is gone, even
    // while another call still holds the device.
    dev->RegisterEvent(nullptr);
    return LDV_OK;  // the device closes when the last caller lets go of it
}

short ldv_read(short handle, void* msg_p, unsigned short len) {
    auto dev = device(handle);
    if (!dev) return LDV_NOT_OPEN;
    if (!msg_p) return LDV_INVALID_ARG;
    unsigned short got = 0;
    return dev->Read(msg_p, len, got);
}

short ldv_write(short handle, const void* msg_p, unsigned short len) {
    auto dev = device(handle);
    if (!dev) return LDV_NOT_OPEN;
    // A null pointer is accepted only with length 0.
    if (!msg_p && len) return LDV_INVALID_ARG;
    return dev->Write(msg_p, len);
}

short ldv_register_event(short handle, platform::Event* event) {
    auto dev = device(handle);
    if (!dev) return LDV_NOT_OPEN;
    dev->RegisterEvent(event);
    return LDV_OK;
}
