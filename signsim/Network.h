#pragma once

// The simulated sign network: the five units behind one network interface,
// on a channel of limited speed. The units work on the network's own worker
// thread, so answers come on their own timeline; every public call is
// thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "signsim/Scenario.h"
#include "signsim/Unit.h"

namespace platform {
class Event;
}

namespace signsim {

class Network : private UnitHost {
public:
    explicit Network(Scenario scenario);
    ~Network() override;
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // --- the interface side, as the ZOZ sees it ---

    // A network-interface message written by the ZOZ. Anything malformed is
    // ignored and noted in the trace.
    void Write(const uint8_t* message, size_t length);
    // The next message for the ZOZ; false when none waits.
    bool Read(Bytes& message);
    // Set on every message that arrives for `owner` (nullptr: none).
    void SetArrivalEvent(const void* owner, platform::Event* event);
    // Messages for the ZOZ go to `output` instead of the queue that Read empties
    // (the UDP server); called on the worker thread without the lock.
    void SetOutput(std::function<void(const Bytes&)> output);
    void SetTrace(std::function<void(const std::string&)> trace);

    // --- control and inspection ---

    const Scenario& GetScenario() const { return mScenario; }
    void SetBitRate(uint32_t bitsPerSecond);
    Faults GetFaults(int node) const;
    void SetFaults(int node, const Faults& faults);
    void UpdateFaults(int node, const std::function<void(Faults&)>& change);
    UnitState Unit(int node) const;
    Bytes Memory(int node, Area area, size_t offset, size_t length) const;
    std::optional<uint16_t> AreaCrc(int node, uint8_t selector) const;

    // True when nothing is on the channel or scheduled in any unit.
    bool Idle() const;
    // Waits until Idle, at most `timeoutMs`; returns Idle().
    bool WaitIdle(int64_t timeoutMs) const;
    // Units back to the scenario's state: memory, logs, faults; pending work dropped.
    void Reset();

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Clock::time_point due;
        uint64_t seq;
        std::function<void()> run;
        bool operator>(const Job& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };

    void SendFromUnit(int node, Bytes payload, uint32_t afterMs) override;
    uint64_t Schedule(uint32_t afterMs, std::function<void()> fn) override;
    void Cancel(uint64_t id) override;
    void Trace(const std::string& line) override;

    uint64_t scheduleAt(Clock::time_point due, std::function<void()> fn);
    bool idleLocked() const { return mLive == 0 && mRunning == 0; }
    Clock::time_point transmit(Clock::time_point start, size_t bytes);
    void deliverToZoz(Bytes message);
    void buildUnits();
    void worker();
    signsim::Unit* unitAt(int node) const;

    Scenario mScenario;
    mutable std::mutex mMutex;
    mutable std::condition_variable mWake;
    std::priority_queue<Job, std::vector<Job>, std::greater<Job>> mJobs;
    uint64_t mSeq = 0;
    std::set<uint64_t> mQueued;     // ids of the jobs in mJobs
    std::set<uint64_t> mCancelled;  // ids still queued whose work is off
    size_t mLive = 0;               // queued jobs that are not cancelled
    Clock::time_point mChannelFree{};
    uint32_t mBitRate;
    std::vector<std::unique_ptr<signsim::Unit>> mUnits;
    std::deque<Bytes> mInbox;
    std::map<const void*, platform::Event*> mEvents;
    std::function<void(const Bytes&)> mOutput;
    std::function<void(const std::string&)> mTrace;
    // Filled under the lock, handed out after it is released.
    std::vector<Bytes> mPendingOutput;
    std::vector<std::string> mPendingTrace;
    bool mPendingSignal = false;
    int mRunning = 0;  // jobs being run outside the queue
    bool mStop = false;
    std::thread mThread;
};

// Hex text of a message and what it means, for traces.
std::string DescribeMessage(const uint8_t* message, size_t length, bool fromZoz);

}  // namespace signsim
