#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

enum class ThreadPriority { Normal, AboveNormal, Highest };

// A joinable worker thread with a chosen stack size and priority. A priority
// the system refuses is not an error: the thread runs at normal priority.
class Thread {
public:
    Thread();
    ~Thread();  // joins
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body`; a stack size below the system's minimum is raised to it.
    bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal,
               std::size_t stackSize = 0);
    bool Joinable() const;
    void Join();
    bool IsCurrent() const;

    struct Impl;  // public so the thread entry can reach it

private:
    std::unique_ptr<Impl> mImpl;
};

void Sleep(uint32_t ms);

// Milliseconds since an arbitrary start, wrapping at 2^32 like a tick count.
uint32_t GetTickCount();

}  // namespace platform
