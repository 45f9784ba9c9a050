/*
 * Simulates the sign network behind one interface: what the ZOZ writes is parsed, interface
 * commands get a local answer, and application messages go to the addressed unit after their time
 * on the channel. Units answer through SendFromUnit, which wraps the payload in an incoming header
 * and queues it for Read or the output callback. All work runs as timed jobs on the one worker
 * thread, ordered by due time and then by sequence number. mMutex guards every member; traces,
 * outputs and arrival events are gathered under it and mostly handed out after it is released.
 */
#include "Network.h"

#include <algorithm>
#include <cstdio>

#include "link/ComDefs.h"
#include "link/Frame.h"
#include "platform/Event.h"

namespace signsim {

using namespace ZOZ::Communication;

namespace {

// The incoming header fills bytes 0 to 15, so the unit's message code sits at index 16.
constexpr size_t kIncomingHeader = 16;  // bytes before the message code

// An incoming application message as the interface hands it up: the header
// mirrors the outgoing one, with the sender's node and subnet as address.
Bytes incomingMessage(int node, const Bytes& payload) {
    Bytes msg(kIncomingHeader, 0x00);
    msg[0] = 0x18;  // communications, incoming-message queue
    // Counts the bytes after the first two: a 5-byte payload gives a 21-byte message and 19 here.
    msg[1] = static_cast<uint8_t>(payload.size() + 14);
    msg[2] = 0x40;  // explicit message, unacknowledged service
    msg[3] = 0x08;
    msg[4] = static_cast<uint8_t>(payload.size());
    msg[5] = 0x01;  // subnet/node address
    msg[6] = static_cast<uint8_t>(node);
    msg[9] = kSubnet;
    msg.insert(msg.end(), payload.begin(), payload.end());
    return msg;
}

// Maps a frame's COM byte to trace text; codes not listed, such as 0x0A, 0x0C or 0x10, fall to
// "unknown command".
const char* commandName(uint8_t com) {
    switch (com) {
        case 0x01:
            return "connect";
        case 0x02:
            return "connect answer";
        case 0x03:
            return "software version request";
        case 0x04:
            return "software versions";
        case 0x05:
            return "data version request";
        case 0x06:
            return "data versions";
        case 0x07:
            return "CRC check";
        case 0x08:
            return "CRC answer";
        case 0x09:
            return "download start";
        case 0x0B:
            return "download information";
        case 0x0D:
            return "download data";
        case 0x0E:
            return "download status";
        case 0x0F:
            return "download resume";
        case 0x11:
            return "self test";
        case 0x12:
            return "self-test result";
        case 0x13:
            return "visual test";
        case 0x14:
            return "visual test answer";
        case 0x15:
            return "pattern test";
        case 0x16:
            return "pattern test answer";
        case 0x17:
            return "I/O status request";
        case 0x18:
            return "I/O status";
        case 0x19:
            return "historical log request";
        case 0x1A:
            return "historical log";
        case 0x1B:
            return "download final ACK";
        default:
            return "unknown command";
    }
}

}  // namespace

// Each check needs more bytes than the one before: the kind at m[0], the management code at m[16],
// the control byte at m[17], then the big-endian LEN at m[18..19]. Kinds 0x10 to 0x1F other than
// 0x18 go to a unit, and 0x18 comes from one.
std::string DescribeMessage(const uint8_t* m, size_t length, bool fromZoz) {
    std::string out = fromZoz ? "ZOZ> " : "SIM> ";
    char buf[160];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", m[i]);
        out += buf;
    }
    out += "  | ";
    if (length < 2) return out + "short message";
    const uint8_t kind = m[0];
    if (kind == 0x22) {
        const uint8_t code = length > 16 ? m[16] : 0;
        return out + (code == 0x63   ? "network management: update domain"
                      : code == 0x6C ? "network management: set node mode"
                                     : "network management command");
    }
    if (kind == 0x16) return out + "local response of the interface";
    if (length < 18) return out + "short message";
    const bool toUnit = (kind & 0xF0) == 0x10 && kind != 0x18;
    if (!toUnit && kind != 0x18) return out + "not an application message";
    const int node = m[6] & 0x7F;
    std::string who = zUnitName(node);
    if (who.empty()) who = "node " + std::to_string(node);
    out += toUnit ? "to " + who + ": " : "from " + who + ": ";
    const uint8_t ctl = m[17];
    if (ctl == ACK) return out + "ACK";
    if (ctl == NAK) return out + "NAK";
    if (ctl != STX) {
        std::snprintf(buf, sizeof buf, "stray control byte %02X", ctl);
        return out + buf;
    }
    if (length < 20) return out + "truncated frame";
    const size_t len = zGetBE16(m + 18);
    // The frame starts at m[17] and takes LEN plus kFrameOverhead bytes; LEN counts three bytes
    // besides the data, so below 3 the frame is refused.
    if (len < 3 || 17 + len + kFrameOverhead > length) {
        std::snprintf(buf, sizeof buf, "frame with LEN %zu that does not fit", len);
        return out + buf;
    }
    const uint8_t* f = m + 17;
    // A frame whose BCC fails is still described in full, with the failure noted at the end.
    const bool ok = zCheckFrame(f, static_cast<int32_t>(len + kFrameOverhead));
    std::snprintf(buf, sizeof buf, "%s (COM %02X) BLOCK %04X NODE %02X EM %02X, %zu data bytes%s",
                  commandName(f[FRM_COM]), f[FRM_COM], zGetBE16(f + FRM_BLOCK), f[FRM_NODE],
                  f[FRM_EM], len - 3, ok ? "" : ", BAD BCC");
    return out + buf;
}

// Units are built before the worker starts, so the thread never sees a half-built list; mBitRate
// comes after mScenario in the class, so it reads the moved-in scenario.
Network::Network(Scenario scenario) : mScenario(std::move(scenario)), mBitRate(mScenario.bitRate) {
    buildUnits();
    mThread = std::thread([this] { worker(); });
}

// mStop is set under the lock so the worker's wait predicate sees it; the join keeps units alive
// until the last job has returned.
Network::~Network() {
    {
        std::lock_guard lk(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

// Each unit gets this network as its host, so its replies and timers come back through
// SendFromUnit and Schedule.
void Network::buildUnits() {
    mUnits.clear();
    for (const UnitConfig& cfg : mScenario.units)
        mUnits.push_back(
            std::make_unique<signsim::Unit>(cfg, mScenario.seed, static_cast<UnitHost&>(*this)));
}

signsim::Unit* Network::unitAt(int node) const {
    int i = UnitIndex(node);
    return i < 0 ? nullptr : mUnits[static_cast<size_t>(i)].get();
}

// Only queues the line: Write and the worker hand queued lines to mTrace once they have released
// the lock.
void Network::Trace(const std::string& line) {
    if (mTrace) mPendingTrace.push_back(line);
}

// The caller holds mMutex. The notify makes the worker look at the earliest due time again and
// makes WaitIdle check mLive.
uint64_t Network::scheduleAt(Clock::time_point due, std::function<void()> fn) {
    const uint64_t id = ++mSeq;
    mJobs.push(Job{due, id, std::move(fn)});
    mQueued.insert(id);
    ++mLive;
    mWake.notify_all();
    return id;
}

uint64_t Network::Schedule(uint32_t afterMs, std::function<void()> fn) {
    return scheduleAt(Clock::now() + std::chrono::milliseconds(afterMs), std::move(fn));
}

// A repeated Cancel finds the id already in mCancelled and returns, so mLive drops once per job;
// it drops at once, so Idle need not wait for the job's due time.
void Network::Cancel(uint64_t id) {
    // Only ids still waiting in the queue count; a job that ran is gone.
    if (!mQueued.count(id) || !mCancelled.insert(id).second) return;
    --mLive;
    mWake.notify_all();
}

// Transmissions follow one another on the channel: each starts when the last ends and takes
// bytes*8*1e6/rate microseconds, so 21 bytes at 9600 bit/s take 17500 us. A rate of zero delivers
// at once.
Network::Clock::time_point Network::transmit(Clock::time_point start, size_t bytes) {
    if (mBitRate == 0) return start;
    start = std::max(start, mChannelFree);
    mChannelFree = start + std::chrono::microseconds(bytes * 8 * 1000000ULL / mBitRate);
    return mChannelFree;
}

void Network::SendFromUnit(int node, Bytes payload, uint32_t afterMs) {
    // Two stages: after afterMs the message is built and goes on the channel from then, and it
    // reaches the ZOZ when its transmission ends.
    Schedule(afterMs, [this, node, payload = std::move(payload)] {
        Bytes msg = incomingMessage(node, payload);
        const auto arrival = transmit(Clock::now(), msg.size());
        scheduleAt(arrival,
                   [this, msg = std::move(msg)]() mutable { deliverToZoz(std::move(msg)); });
    });
}

// Runs on the worker with the lock held; the inbox path only marks mPendingSignal, and the worker
// sets the events after the job.
void Network::deliverToZoz(Bytes message) {
    if (mTrace) mPendingTrace.push_back(DescribeMessage(message.data(), message.size(), false));
    if (mOutput) {
        mPendingOutput.push_back(std::move(message));
    } else {
        mInbox.push_back(std::move(message));
        mPendingSignal = true;
    }
}

void Network::Write(const uint8_t* m, size_t length) {
    std::vector<std::string> traces;
    {
        std::lock_guard lk(mMutex);
        if (mTrace) mPendingTrace.push_back(DescribeMessage(m, length, true));
        // Kinds 0x20 to 0x2F are interface commands; the answer carries the low five bits of m[16]
        // with 0x20 set, so 0x63 becomes 0x23.
        if (length >= 2 && (m[0] & 0xF0) == 0x20) {
            // A command for the interface itself: it answers locally, off the channel.
            Bytes rsp(17, 0x00);
            rsp[0] = 0x16;
            rsp[1] = 15;
            rsp[2] = length > 2 ? m[2] : 0;
            rsp[4] = 1;
            rsp[16] = static_cast<uint8_t>(length > 16 ? (m[16] & 0x1F) | 0x20 : 0x20);
            // Sent as a job so the answer, like any unit's, reaches the ZOZ from the worker thread
            // and sets the arrival events.
            scheduleAt(Clock::now(), [this, rsp] { deliverToZoz(rsp); });
        } else if (length >= 18 && (m[0] & 0xF0) == 0x10 && m[0] != 0x18 && m[4] >= 2) {
            const int node = m[6] & 0x7F;
            // The payload is cut to what was actually written, but the channel time counts the
            // whole message.
            const size_t dataLen = std::min<size_t>(m[4], length - 16);
            Bytes payload(m + 16, m + 16 + dataLen);
            const auto arrival = transmit(Clock::now(), length);
            // A message is heard only by a unit at that node on this subnet.
            if (signsim::Unit* unit = unitAt(node); unit && m[9] == kSubnet) {
                scheduleAt(arrival, [unit, payload = std::move(payload)] {
                    unit->OnMessage(payload.data(), payload.size());
                });
            } else {
                Trace("no unit at node " + std::to_string(node) + " of subnet " +
                      std::to_string(m[9]) + ": message unheard");
            }
        } else {
            Trace("message ignored: neither an application message nor an interface command");
        }
        traces.swap(mPendingTrace);
    }
    for (const auto& t : traces)
        if (mTrace) mTrace(t);
}

// Does not block; callers wait on the event set through SetArrivalEvent.
bool Network::Read(Bytes& message) {
    std::lock_guard lk(mMutex);
    if (mInbox.empty()) return false;
    message = std::move(mInbox.front());
    mInbox.pop_front();
    return true;
}

// One event per owner: a second call replaces the first, and a null event removes it.
void Network::SetArrivalEvent(const void* owner, platform::Event* event) {
    std::lock_guard lk(mMutex);
    if (event)
        mEvents[owner] = event;
    else
        mEvents.erase(owner);
}

void Network::SetOutput(std::function<void(const Bytes&)> output) {
    std::lock_guard lk(mMutex);
    mOutput = std::move(output);
}

void Network::SetTrace(std::function<void(const std::string&)> trace) {
    std::lock_guard lk(mMutex);
    mTrace = std::move(trace);
}

void Network::SetBitRate(uint32_t bitsPerSecond) {
    std::lock_guard lk(mMutex);
    mBitRate = bitsPerSecond;
}

// An unknown node yields default Faults, and UpdateFaults does nothing for one.
Faults Network::GetFaults(int node) const {
    std::lock_guard lk(mMutex);
    signsim::Unit* u = unitAt(node);
    return u ? u->MutableFaults() : Faults{};
}

void Network::SetFaults(int node, const Faults& faults) {
    UpdateFaults(node, [&](Faults& f) { f = faults; });
}

void Network::UpdateFaults(int node, const std::function<void(Faults&)>& change) {
    std::lock_guard lk(mMutex);
    if (signsim::Unit* u = unitAt(node)) change(u->MutableFaults());
}

UnitState Network::Unit(int node) const {
    std::lock_guard lk(mMutex);
    signsim::Unit* u = unitAt(node);
    return u ? u->State() : UnitState{};
}

Bytes Network::Memory(int node, Area area, size_t offset, size_t length) const {
    std::lock_guard lk(mMutex);
    signsim::Unit* u = unitAt(node);
    return u ? u->Memory(area, offset, length) : Bytes{};
}

std::optional<uint16_t> Network::AreaCrc(int node, uint8_t selector) const {
    std::lock_guard lk(mMutex);
    signsim::Unit* u = unitAt(node);
    return u ? u->AreaCrc(selector) : std::nullopt;
}

bool Network::Idle() const {
    std::lock_guard lk(mMutex);
    return idleLocked();
}

// Woken by the notify in scheduleAt, Cancel and the worker after each job; the predicate guards
// against spurious wakes.
bool Network::WaitIdle(int64_t timeoutMs) const {
    std::unique_lock lk(mMutex);
    return mWake.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                          [this] { return idleLocked(); });
}

// Jobs already queued are dropped, but mSeq keeps counting, so later ids never repeat earlier
// ones.
void Network::Reset() {
    std::lock_guard lk(mMutex);
    mJobs = {};
    mQueued.clear();
    mCancelled.clear();
    mLive = 0;
    mInbox.clear();
    mChannelFree = Clock::now();
    buildUnits();
}

// Jobs with equal due times run in the order they were scheduled, from the seq tie-break in Job's
// operator>.
void Network::worker() {
    std::unique_lock lk(mMutex);
    while (!mStop) {
        if (mJobs.empty()) {
            mWake.wait(lk, [this] { return mStop || !mJobs.empty(); });
            continue;
        }
        if (mJobs.top().due > Clock::now()) {
            // A copy: the queue may grow (and move) while the lock is released.
            const auto due = mJobs.top().due;
            mWake.wait_until(lk, due);
            continue;
        }
        // top() is const, so the job is copied before pop.
        Job job = mJobs.top();
        mJobs.pop();
        mQueued.erase(job.seq);
        // mLive already dropped when it was cancelled; the notify lets waiters look again at the
        // emptier queue.
        if (mCancelled.erase(job.seq)) {
            mWake.notify_all();
            continue;
        }
        // mRunning covers the job while it runs, so Idle stays false even after mLive reaches
        // zero.
        --mLive;
        ++mRunning;
        job.run();
        // Callbacks and events run without the lock: they may call back in.
        auto outputs = std::move(mPendingOutput);
        auto traces = std::move(mPendingTrace);
        mPendingOutput.clear();
        mPendingTrace.clear();
        // Set under the lock so that an owner that unregisters cannot lose its event meanwhile.
        if (mPendingSignal)
            for (auto& [owner, ev] : mEvents)
                ev->Set();
        mPendingSignal = false;
        // The callbacks are copied, so a SetOutput or SetTrace made while the lock is released
        // does not change this delivery.
        auto output = mOutput;
        auto trace = mTrace;
        lk.unlock();
        for (const auto& t : traces)
            if (trace) trace(t);
        for (const auto& o : outputs)
            if (output) output(o);
        lk.lock();
        --mRunning;
        mWake.notify_all();
    }
}

}  // namespace signsim
