#pragma once

// One simulated sign unit: the unit's side of every command, its memory and
// its faults. A unit is driven by its network and never locks: the network
// calls it with its own lock held.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "signsim/Scenario.h"

namespace signsim {

using Bytes = std::vector<uint8_t>;

// The unit's memory. Application and boot both load at 0x400000; the data
// sets live in the flash window 0x400000-0x5FFFFF at their own addresses.
enum class Area { Application, Boot, Flash };
inline constexpr uint32_t kLoadBase = 0x400000;
inline constexpr size_t kAppAreaSize = 0x28000;
inline constexpr size_t kBootAreaSize = 0x20000;
inline constexpr size_t kFlashSize = 0x200000;
inline constexpr size_t kDataCrcLength = 0x20000;

// CRC-16 with the reflected polynomial 0xA001, as the unit reports it.
uint16_t Crc16(const uint8_t* data, size_t size, uint16_t start = 0);

// A snapshot of what a unit holds, for tests and traces.
struct UnitState {
    int node = 0;
    bool visualTestRunning = false;
    uint8_t visualHours = 0, visualMinutes = 0, visualSeconds = 0;
    std::optional<std::string> lastPattern;  // bytes of the last pattern text
    bool selfTestRunning = false;
    int selfTestsStarted = 0, selfTestsAborted = 0;
    std::vector<std::string> downloadLog;  // the unit's own record of download errors
    bool downloadActive = false;           // information accepted, last block not yet seen
    Area downloadArea = Area::Flash;
    uint32_t downloadTotal = 0, downloadAddress = 0, downloadReceived = 0;
    int lastBlock = 0;
    int lastStatus = 0;  // last download status frame sent: 1, 2, 3
    int historyFramesSent = 0;
    // Traffic as the unit saw it.
    int requests = 0, acks = 0, naks = 0, answers = 0;
    int unheardRequests = 0;  // request frames sent while absent, fallen silent or restarting
    int restarts = 0;         // restarts after a download
    uint8_t lastCommand = 0;
};

// What a unit needs from its network.
class UnitHost {
public:
    virtual ~UnitHost() = default;
    // Puts `payload` (message code, then a frame or a control byte) on the
    // channel towards the ZOZ after `afterMs`.
    virtual void SendFromUnit(int node, Bytes payload, uint32_t afterMs) = 0;
    // Runs `fn` after `afterMs`; the returned id can cancel it.
    virtual uint64_t Schedule(uint32_t afterMs, std::function<void()> fn) = 0;
    virtual void Cancel(uint64_t id) = 0;
    virtual void Trace(const std::string& line) = 0;
};

class Unit {
public:
    Unit(const UnitConfig& config, uint64_t seed, UnitHost& host);

    // A message for this unit: message code, then a frame or a control byte.
    void OnMessage(const uint8_t* payload, size_t length);

    UnitState State() const;
    Faults& MutableFaults() { return mConfig.faults; }
    const UnitConfig& Config() const { return mConfig; }

    // Bytes of an area; the range is clipped to the area.
    Bytes Memory(Area area, size_t offset, size_t length) const;
    // CRC of the area a CRC-check selector names; nothing for an unknown selector.
    std::optional<uint16_t> AreaCrc(uint8_t selector) const;

private:
    void onFrame(const uint8_t* frame, size_t length);
    void onAck();
    void onNak();

    void answer(uint8_t com, const Bytes& data, uint8_t emBase = 0x20, uint16_t block = 0x8001,
                uint8_t nodeByte = 0, uint32_t extraMs = 0);
    void control(uint8_t byte);
    void emit(const Bytes& body, bool isFrame, uint32_t extraMs);
    bool roll(double probability);
    static bool useCount(int& counter);

    void sendHistoryFrame();
    void downloadInfo(const uint8_t* data, size_t length);
    void downloadBlock(uint16_t block, const uint8_t* data, size_t length);
    void downloadStatus(int status, uint64_t generation);
    void logDownload(const std::string& line);
    void takeVersionOfDownload();
    Bytes& areaBytes(Area area);

    UnitConfig mConfig;
    UnitHost& mHost;
    uint64_t mRng;
    UnitState mState;
    Bytes mLastFrame;  // the last answer frame, repeated on a NAK

    Bytes mApp, mBoot, mFlash;

    std::vector<Bytes> mHistoryFrames;
    size_t mHistoryNext = 0;
    bool mHistoryActive = false;

    uint64_t mSelfTestGen = 0, mVisualGen = 0, mDownloadGen = 0;
    uint64_t mSelfTestTimer = 0, mVisualTimer = 0;
    std::vector<uint64_t> mStatusTimers;
    void cancelStatusTimers();
    size_t mDownloadOffset = 0;  // where the next block goes in its area
    uint32_t mDownloadEnd = 0;   // end of the announced range in its area
    uint64_t mReceivedAll = 0;   // every data byte of the download, past the end too
    bool mDownloadFinished = false;
    uint32_t mDownloadStart = 0;  // where the download began in its area
    bool mRestarting = false;
    uint64_t mRestartGen = 0;
};

}  // namespace signsim
