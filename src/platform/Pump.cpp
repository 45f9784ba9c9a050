/*
 * Holds the window's pump hooks under a mutex and runs them unlocked, rate-limiting the
 * dispatch-all hook by tick count.
 */
#include "Pump.h"

#include <mutex>

#include "Thread.h"

namespace platform {
namespace {
std::mutex gMutex;
PumpHooks gHooks;
uint32_t gLastPump = 0;
}  // namespace

void SetPumpHooks(PumpHooks hooks) {
    std::lock_guard lk(gMutex);
    gHooks = std::move(hooks);
}

void PumpEvents() {
    std::function<void()> hook;
    {
        std::lock_guard lk(gMutex);
        if (!gHooks.all) return;
        uint32_t now = GetTickCount();
        // Unsigned subtraction survives the tick count's wrap: last 4294967290 and now 5 give 11,
        // so the hook runs.
        if (now - gLastPump < 10) return;
        gLastPump = now;
        hook = gHooks.all;
    }
    hook();
}

void PumpOneEvent() {
    std::function<void()> hook;
    {
        std::lock_guard lk(gMutex);
        hook = gHooks.one;
    }
    if (hook) hook();
}

}  // namespace platform
