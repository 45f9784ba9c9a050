#pragma once

// Keeping the window responsive from long work on its own thread (parsing
// a software set, waiting for the link threads to end). The window installs
// the hooks; without them the calls do nothing.

#include <functional>

namespace platform {

struct PumpHooks {
    std::function<void()> all;  // dispatch every pending user-interface event
    std::function<void()> one;  // dispatch at most one pending event
};

void SetPumpHooks(PumpHooks hooks);

// Dispatches pending events, at most about every 10 ms however often it is
// called, so a tight loop can call it per line without slowing down.
void PumpEvents();

// Dispatches at most one pending event (no rate limit).
void PumpOneEvent();

}  // namespace platform
