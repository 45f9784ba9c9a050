#include "Thread.h"

#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

struct Thread::Impl {
    pthread_t handle{};
    bool joinable = false;
    // Written by the thread itself before its body runs, so IsCurrent holds
    // from the first line of the body even before pthread_create returns.
    pthread_t self{};
    std::atomic<bool> started{false};
    std::function<void()> body;
    ThreadPriority priority = ThreadPriority::Normal;
};

namespace {

void* trampoline(void* arg) {
    auto* impl = static_cast<Thread::Impl*>(arg);
    impl->self = pthread_self();
    impl->started.store(true, std::memory_order_release);
    if (impl->priority != ThreadPriority::Normal) {
        // A lower nice value for this thread only; without the privilege the
        // call fails and the thread simply keeps normal priority.
        int nice = impl->priority == ThreadPriority::Highest ? -10 : -5;
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
    }
    impl->body();
    return nullptr;
}

}  // namespace

Thread::Thread() = default;
Thread::~Thread() {
    Join();
}

bool Thread::Start(std::function<void()> body, ThreadPriority priority, std::size_t stackSize) {
    Join();
    mImpl = std::make_unique<Impl>();
    mImpl->body = std::move(body);
    mImpl->priority = priority;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0) {
        if (stackSize < static_cast<std::size_t>(PTHREAD_STACK_MIN)) stackSize = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attr, stackSize);
    }
    int rc = pthread_create(&mImpl->handle, &attr, &trampoline, mImpl.get());
    pthread_attr_destroy(&attr);
    mImpl->joinable = rc == 0;
    return rc == 0;
}

bool Thread::Joinable() const {
    return mImpl && mImpl->joinable;
}

void Thread::Join() {
    if (!Joinable()) return;
    if (IsCurrent()) {
        // A thread cannot wait for itself; let it finish on its own.
        pthread_detach(mImpl->handle);
    } else {
        pthread_join(mImpl->handle, nullptr);
    }
    mImpl->joinable = false;
}

bool Thread::IsCurrent() const {
    return mImpl && mImpl->started.load(std::memory_order_acquire) &&
           pthread_equal(mImpl->self, pthread_self()) != 0;
}

void Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t GetTickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace platform
