/*
 * Simulates one unit on the network: it checks incoming framed requests, answers them, and keeps
 * three byte areas (application, boot and a flash window) filled with 0xFF when erased. OnMessage
 * sorts messages by control byte, and onFrame dispatches commands. Answers go through answer,
 * which builds a frame, and emit, which adds the message code and a delay and hands the result to
 * the host. Delayed work runs through UnitHost::Schedule, and generation counters make stale
 * timers do nothing. Downloads run start, information, ordered blocks, then three timed statuses.
 * The log is sent one frame per ACK. Counters in the fault settings inject misbehaviour.
 */
#include "Unit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/ComDefs.h"
#include "link/Frame.h"

namespace signsim {

using namespace ZOZ::Communication;

namespace {

// Advances the state by a fixed increment and mixes the result. The output depends only on the
// seed, so runs repeat exactly.
uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string hex32(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Big-endian: bytes 12 34 56 78 give 0x12345678.
uint32_t getBE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Region of each data set in the flash window, by CRC-check selector.
struct Region {
    // The byte a CRC request names to pick this data set.
    uint8_t selector;
    Area area;
    // Byte offset inside the area, and how many bytes the CRC covers.
    size_t start, length;
};
// AreaCrc scans these in order and uses the first selector that matches. Any selector not listed
// is refused.
constexpr Region kRegions[] = {
    {0x01, Area::Application, 0, kAppAreaSize},   {0x20, Area::Boot, 0, kBootAreaSize},
    {0x80, Area::Flash, 0xC0000, kDataCrcLength},  // IIS data
    {0x60, Area::Flash, 0x80000, kDataCrcLength},  // SDS data
    {0x40, Area::Flash, 0x40000, kDataCrcLength},  // EDS data
};

}  // namespace

// Bitwise CRC, least significant bit first, with the reflected polynomial 0xA001. Passing an
// earlier result as start continues the CRC over more data.
uint16_t Crc16(const uint8_t* data, size_t size, uint16_t start) {
    uint16_t crc = start;
    for (size_t i = 0; i < size; ++i) {
        uint8_t byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            bool low = ((byte ^ crc) & 1) != 0;
            crc = static_cast<uint16_t>(crc >> 1);
            if (low) crc ^= 0xA001;
            byte >>= 1;
        }
    }
    return crc;
}

// Mixing the node into the seed gives units with the same seed different random streams.
Unit::Unit(const UnitConfig& config, uint64_t seed, UnitHost& host)
    : mConfig(config),
      mHost(host),
      mRng(seed ^ (0xA5A5A5A5ULL * static_cast<uint64_t>(config.node))),
      mApp(kAppAreaSize, 0xFF),
      mBoot(kBootAreaSize, 0xFF),
      mFlash(kFlashSize, 0xFF) {
    mState.node = config.node;
    if (config.preload) {
        // Some software the unit came with, so that its CRCs are not those of empty flash.
        uint64_t fill = seed * 31 + static_cast<uint64_t>(config.node);
        auto load = [&](Bytes& area, size_t at, size_t n) {
            for (size_t i = 0; i < n; ++i)
                area[at + i] = static_cast<uint8_t>(nextRandom(fill));
        };
        load(mApp, 0, 0x4000);
        load(mBoot, 0, 0x3000);
        for (size_t at : {size_t{0x40000}, size_t{0x80000}, size_t{0xC0000}})
            load(mFlash, at, 0x2000);
    }
}

UnitState Unit::State() const {
    return mState;
}

Bytes& Unit::areaBytes(Area area) {
    switch (area) {
        case Area::Application:
            return mApp;
        case Area::Boot:
            return mBoot;
        default:
            return mFlash;
    }
}

// Clamped to the area. An offset past the end gives an empty result, and length 100 at size - 4
// gives 4 bytes.
Bytes Unit::Memory(Area area, size_t offset, size_t length) const {
    const Bytes& a = const_cast<Unit*>(this)->areaBytes(area);
    if (offset >= a.size()) return {};
    length = std::min(length, a.size() - offset);
    return Bytes(a.begin() + static_cast<long>(offset),
                 a.begin() + static_cast<long>(offset + length));
}

// nullopt marks an unknown selector; onFrame uses that to answer NAK.
std::optional<uint16_t> Unit::AreaCrc(uint8_t selector) const {
    for (const Region& r : kRegions) {
        if (r.selector != selector) continue;
        const Bytes& a = const_cast<Unit*>(this)->areaBytes(r.area);
        return Crc16(a.data() + r.start, r.length);
    }
    return std::nullopt;
}

// The top 53 bits divided by 2^53 give a uniform value in [0, 1). A probability of 0 or less takes
// no draw, so the random stream is left unchanged.
bool Unit::roll(double probability) {
    if (probability <= 0.0) return false;
    double x = static_cast<double>(nextRandom(mRng) >> 11) * (1.0 / 9007199254740992.0);
    return x < probability;
}

// 0 means off. A positive count is used up one per true: 2 gives true, true, then false. A
// negative count never runs out.
bool Unit::useCount(int& counter) {
    if (counter == 0) return false;
    if (counter > 0) --counter;
    return true;
}

void Unit::OnMessage(const uint8_t* payload, size_t length) {
    const Faults& f = mConfig.faults;
    // Absent, restarting, or past silentAfter counted requests, the unit hears nothing. Only
    // messages whose byte 1 is STX count as unheard requests.
    if (f.absent || mRestarting || (f.silentAfter > 0 && mState.requests >= f.silentAfter)) {
        if (length >= 2 && payload[1] == STX) ++mState.unheardRequests;
        mHost.Trace(std::string(zUnitName(mConfig.node)) + " is absent: message unheard");
        return;
    }
    if (length < 2) {
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": message without data ignored");
        return;
    }
    // Byte 1 picks the handling, and onFrame gets the message from byte 1 on.
    switch (payload[1]) {
        case STX:
            onFrame(payload + 1, length - 1);
            break;
        case ACK:
            onAck();
            break;
        case NAK:
            onNak();
            break;
        default: {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s: unknown control byte %02X ignored",
                          zUnitName(mConfig.node), payload[1]);
            mHost.Trace(buf);
        }
    }
}

void Unit::onFrame(const uint8_t* frame, size_t length) {
    const std::string name = zUnitName(mConfig.node);
    if (length < 3) {
        mHost.Trace(name + ": truncated frame, NAK");
        control(NAK);
        return;
    }
    // LEN counts the command byte, the two block bytes and the data, hence len - 3 data bytes. The
    // whole frame takes len + kFrameOverhead bytes and must fit in what arrived.
    const size_t len = zGetBE16(frame + FRM_LEN);
    if (len < 3 || len + kFrameOverhead > length) {
        mHost.Trace(name + ": frame LEN " + std::to_string(len) + " does not fit the message, NAK");
        control(NAK);
        return;
    }
    if (!zCheckFrame(frame, static_cast<int32_t>(len + kFrameOverhead)) || frame[6 + len] != ETX) {
        mHost.Trace(name + ": bad BCC or ETX, NAK");
        control(NAK);
        return;
    }
    const uint8_t com = frame[FRM_COM];
    const uint16_t block = zGetBE16(frame + FRM_BLOCK);
    const uint8_t* data = frame + FRM_DATA;
    const size_t dataLen = len - 3;
    // Counted before the NAK fault, so refused requests also bring silentAfter closer.
    ++mState.requests;
    mState.lastCommand = com;

    if (useCount(mConfig.faults.nakRequests)) {
        mHost.Trace(name + ": request refused with NAK (fault)");
        control(NAK);
        return;
    }
    // Only a valid frame gets here, so a bad or refused frame leaves a log transfer running.
    if (com != 0x19) mHistoryActive = false;  // any other request ends a log transfer

    switch (com) {
        case 0x01:  // connect
            answer(0x02, {0x00}, 0x30);
            break;
        case 0x03:  // software versions
            answer(0x04,
                   {mConfig.boot.major, mConfig.boot.minor, mConfig.app.major, mConfig.app.minor},
                   0x20, 0x8001, mConfig.faults.versionNode);
            break;
        case 0x05:  // data versions
            answer(0x06,
                   {mConfig.edsData.major, mConfig.edsData.minor, mConfig.sdsData.major,
                    mConfig.sdsData.minor, mConfig.iisData.major, mConfig.iisData.minor},
                   0x20, 0x8001, mConfig.faults.versionNode);
            break;
        case 0x07: {  // CRC of an area
            if (dataLen < 1 || !AreaCrc(data[0])) {
                mHost.Trace(name + ": CRC check with unknown selector, NAK");
                control(NAK);
                break;
            }
            const uint8_t selector = data[0];
            // The CRC is computed when the timer fires, not when asked. The answer is the
            // selector, two zero bytes and four ASCII hex digits, so CRC 0x1A2B gives '1' 'A' '2'
            // 'B'.
            mHost.Schedule(mConfig.crcMs, [this, selector, name] {
                auto crcAnswer = [this](uint8_t sel) {
                    char text[8];
                    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(*AreaCrc(sel)));
                    answer(0x08, {sel, 0x00, 0x00, static_cast<uint8_t>(text[0]),
                                  static_cast<uint8_t>(text[1]), static_cast<uint8_t>(text[2]),
                                  static_cast<uint8_t>(text[3])});
                };
                // As if the answer to an earlier CRC request came late.
                const uint8_t other = mConfig.faults.crcOtherSelector;
                // Fires only when the other selector is known and its count allows it. That answer
                // goes out just before the real one.
                if (other && AreaCrc(other) && useCount(mConfig.faults.crcOtherCount)) {
                    mHost.Trace(name + ": CRC answer for another selector first (fault)");
                    crcAnswer(other);
                }
                crcAnswer(selector);
            });
            break;
        }
        case 0x09:  // download start
            // The new generation makes pending statuses from an earlier download return at once,
            // even if cancelling them comes too late.
            ++mDownloadGen;
            cancelStatusTimers();
            mState.downloadActive = false;
            mState.lastBlock = 0;
            mState.lastStatus = 0;
            mState.downloadReceived = 0;
            mDownloadFinished = false;
            control(ACK);
            break;
        case 0x0B:
            downloadInfo(data, dataLen);
            break;
        case 0x0D:
        case 0x0F:  // data, or data after a resume
            downloadBlock(block, data, dataLen);
            break;
        case 0x1B:  // final acknowledgement of a download
            control(ACK);
            break;
        case 0x11:  // self test
            if (dataLen >= 1 && data[0] == 0x80) {
                // A start while a test runs gets no answer and no new timer.
                if (!mState.selfTestRunning) {
                    mState.selfTestRunning = true;
                    ++mState.selfTestsStarted;
                    const uint64_t gen = ++mSelfTestGen;
                    mSelfTestTimer = mHost.Schedule(mConfig.selfTestMs, [this, gen] {
                        // A timer from an aborted run finds the generation moved on and does
                        // nothing.
                        if (gen != mSelfTestGen || !mState.selfTestRunning) return;
                        mState.selfTestRunning = false;
                        // Byte 0 echoes the start mode, byte 16 holds the equipment code and byte
                        // 17 the result; the rest stay zero.
                        Bytes d(18, 0x00);
                        d[0] = 0x80;
                        d[16] = mConfig.equipmentCode;
                        d[17] = mConfig.selfTestResult;
                        answer(0x12, d);
                    });
                }
            } else if (dataLen >= 1 && data[0] == 0x40) {
                // Abort: the ZOZ expects no answer.
                if (mState.selfTestRunning) ++mState.selfTestsAborted;
                mState.selfTestRunning = false;
                ++mSelfTestGen;
                mHost.Cancel(mSelfTestTimer);
            } else {
                mHost.Trace(name + ": self test with unknown mode, NAK");
                control(NAK);
            }
            break;
        case 0x13:  // visual test
            if (dataLen >= 4 && data[0] == 0x80) {
                mState.visualTestRunning = true;
                mState.visualHours = data[1];
                mState.visualMinutes = data[2];
                mState.visualSeconds = data[3];
                const uint64_t gen = ++mVisualGen;
                // Hours, minutes and seconds to ms: 0, 1, 30 gives (0 * 60 + 1) * 60 + 30 = 90 s,
                // so 90000 ms. A new start replaces the running timer.
                const uint32_t ms = ((data[1] * 60u + data[2]) * 60u + data[3]) * 1000u;
                mHost.Cancel(mVisualTimer);
                mVisualTimer = mHost.Schedule(ms, [this, gen] {
                    if (gen == mVisualGen) mState.visualTestRunning = false;
                });
                answer(0x14, {0x80});
            } else if (dataLen >= 1 && data[0] == 0x40) {
                mState.visualTestRunning = false;
                ++mVisualGen;
                mHost.Cancel(mVisualTimer);
                answer(0x14, {0x40});
            } else {
                mHost.Trace(name + ": visual test with unknown mode, NAK");
                control(NAK);
            }
            break;
        case 0x15:  // pattern test
            mState.lastPattern = std::string(reinterpret_cast<const char*>(data), dataLen);
            answer(0x16, {0x00});
            break;
        case 0x17:  // I/O status
            answer(0x18, {mConfig.unitId, 0x00, 0x00, 0x00}, 0x30);
            break;
        case 0x19: {  // historical log
            mHistoryFrames.clear();
            const auto& h = mConfig.history;
            // 14 entries per frame, and at least one frame even with no history. For 30 entries,
            // (30 + 13) / 14 = 3 frames holding 14, 14 and 2.
            const size_t frames = std::max<size_t>(1, (h.size() + 13) / 14);
            for (size_t f = 0; f < frames; ++f) {
                Bytes d(10, 0x00);
                // Each frame's 10-byte head carries the total entry count, big-endian, and the
                // equipment code in byte 9. The 14-byte entries follow.
                d[0] = static_cast<uint8_t>(h.size() >> 8);
                d[1] = static_cast<uint8_t>(h.size());
                d[9] = mConfig.equipmentCode;
                for (size_t i = f * 14; i < std::min(h.size(), f * 14 + 14); ++i) {
                    const HistoryEntry& e = h[i];
                    const uint8_t rec[14] = {static_cast<uint8_t>(e.year >> 8),
                                             static_cast<uint8_t>(e.year),
                                             e.month,
                                             e.day,
                                             e.hour,
                                             e.minute,
                                             e.second,
                                             e.condition,
                                             e.paramId,
                                             0,
                                             0,
                                             0,
                                             0,
                                             0};
                    d.insert(d.end(), rec, rec + 14);
                }
                mHistoryFrames.push_back(std::move(d));
            }
            mHistoryNext = 0;
            mHistoryActive = true;
            sendHistoryFrame();
            break;
        }
        default: {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s: unknown command %02X, NAK", name.c_str(), com);
            mHost.Trace(buf);
            control(NAK);
        }
    }
}

namespace {
// How long a unit that missed an ACK waits before it sends the frame again.
constexpr uint32_t kRepeatAfterMs = 50;
}  // namespace

// Blocks count from 1, and the last frame also carries kLastBlock. Three frames give 1, 2, then 3
// | kLastBlock; a single frame gives 1 | kLastBlock.
void Unit::sendHistoryFrame() {
    const size_t n = mHistoryNext;
    const bool last = n + 1 == mHistoryFrames.size();
    const uint16_t block = static_cast<uint16_t>((n + 1) | (last ? kLastBlock : 0));
    ++mState.historyFramesSent;
    answer(0x1A, mHistoryFrames[n], 0x20, block);
    if (n == 0 && useCount(mConfig.faults.repeatFirstBlock)) {
        // As a unit that missed the ACK of the block and sent it again: the
        // first ACK after it never reaches the unit.
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": log block 1 sent twice (fault)");
        ++mState.historyFramesSent;
        // The extra lost ACK swallows the ACK of the first copy, so only the ACK of the repeat
        // moves the transfer on.
        ++mConfig.faults.loseAcks;
        answer(0x1A, mHistoryFrames[n], 0x20, block, 0, kRepeatAfterMs);
    }
    // Once the last frame is out, later ACKs send nothing.
    if (last) mHistoryActive = false;
}

void Unit::onAck() {
    // Counted even when the lost-ACK setting then swallows it.
    ++mState.acks;
    if (useCount(mConfig.faults.loseAcks)) {
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": ACK lost (fault)");
        return;
    }
    if (mHistoryActive && mHistoryNext + 1 < mHistoryFrames.size()) {
        ++mHistoryNext;
        sendHistoryFrame();
    }
}

void Unit::onNak() {
    ++mState.naks;
    // Only answer sets mLastFrame, so a NAK never resends a bare ACK or NAK. The resend goes
    // through emit and may meet injected faults again.
    if (mLastFrame.empty()) return;
    mHost.Trace(std::string(zUnitName(mConfig.node)) + ": NAK, frame sent again");
    emit(mLastFrame, true, 0);
}

void Unit::logDownload(const std::string& line) {
    mState.downloadLog.push_back(line);
    mHost.Trace(std::string(zUnitName(mConfig.node)) + " download: " + line);
}

void Unit::downloadInfo(const uint8_t* data, size_t length) {
    if (length < 8) {
        logDownload("information of " + std::to_string(length) + " bytes refused");
        control(NAK);
        return;
    }
    // Eight bytes: total length, then load address, both big-endian.
    const uint32_t total = getBE32(data);
    const uint32_t address = getBE32(data + 4);
    Area area = Area::Flash;
    size_t offset = 0;
    size_t eraseLength = 0;
    if (address == kLoadBase) {
        // Application and boot share the load address; the length tells them apart.
        if (total == kAppAreaSize) {
            area = Area::Application;
        } else if (total == kBootAreaSize) {
            area = Area::Boot;
        } else {
            logDownload("total " + hex32(total) + " at " + hex32(address) +
                        " matches neither application nor boot, refused");
            control(NAK);
            return;
        }
        eraseLength = total;
    } else if (address > kLoadBase && address - kLoadBase + uint64_t{total} <= kFlashSize) {
        offset = address - kLoadBase;
        eraseLength =
            std::min<size_t>(std::max<size_t>(total, kDataCrcLength), kFlashSize - offset);
    } else {
        logDownload("range " + hex32(address) + " + " + hex32(total) +
                    " outside the flash, refused");
        control(NAK);
        return;
    }
    // Pending statuses of an earlier download are stopped before the area is erased.
    ++mDownloadGen;
    cancelStatusTimers();
    Bytes& a = areaBytes(area);
    std::fill(a.begin() + static_cast<long>(offset),
              a.begin() + static_cast<long>(offset + eraseLength), 0xFF);
    mState.downloadActive = true;
    mState.downloadArea = area;
    mState.downloadTotal = total;
    mState.downloadAddress = address;
    mState.downloadReceived = 0;
    mState.lastBlock = 0;
    mState.lastStatus = 0;
    mDownloadOffset = offset;
    mDownloadStart = static_cast<uint32_t>(offset);
    // Writes stop at the announced end, even if blocks carry more.
    mDownloadEnd = static_cast<uint32_t>(offset + total);
    mReceivedAll = 0;
    mDownloadFinished = false;
    control(ACK);
}

void Unit::downloadBlock(uint16_t block, const uint8_t* data, size_t length) {
    // The low 15 bits are the block number; the kLastBlock bit marks the final block.
    const int n = block & 0x7FFF;
    const bool last = (block & kLastBlock) != 0;
    // Blocks past the limit get no answer at all, not even NAK.
    if (mConfig.faults.stallAfterBlock > 0 && n > mConfig.faults.stallAfterBlock) {
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": download stalled, block " +
                    std::to_string(n) + " unanswered (fault)");
        return;
    }
    // After the last block, mDownloadFinished lets the next check answer a repeat of that block.
    // Any other block is then refused as out of order.
    if (!mState.downloadActive && !mDownloadFinished) {
        logDownload("block " + std::to_string(n) + " before the download information, refused");
        control(NAK);
        return;
    }
    // Block 0 is never taken as a repeat, since lastBlock starts at 0.
    if (n == mState.lastBlock && n > 0) {
        // The ZOZ missed our ACK and sent the block again: it is already written.
        control(ACK);
        return;
    }
    if (mDownloadFinished || n != mState.lastBlock + 1) {
        logDownload("block " + std::to_string(n) + " out of order, expected " +
                    std::to_string(mState.lastBlock + 1) + ", refused");
        control(NAK);
        return;
    }
    Bytes& a = areaBytes(mState.downloadArea);
    // Bytes past the end are dropped but still counted in mReceivedAll. With total 100 and two
    // 64-byte blocks, the second writes 36 and reports 28 not written. The sum is 128, not 100, so
    // the mismatch is logged.
    const size_t room = mDownloadEnd - mDownloadOffset;
    const size_t take = std::min(length, room);
    std::memcpy(a.data() + mDownloadOffset, data, take);
    if (take < length)
        logDownload("block " + std::to_string(n) + " carries " + std::to_string(length - take) +
                    " bytes past the announced length, not written");
    mDownloadOffset += take;
    mState.downloadReceived += static_cast<uint32_t>(take);
    mReceivedAll += length;
    mState.lastBlock = n;
    control(ACK);
    if (!last) return;

    mState.downloadActive = false;
    mDownloadFinished = true;
    if (mReceivedAll != mState.downloadTotal)
        logDownload("total mismatch: announced " + std::to_string(mState.downloadTotal) +
                    " bytes, received " + std::to_string(mReceivedAll));
    const uint64_t gen = ++mDownloadGen;
    const uint32_t t1 = mConfig.eraseMs;
    // The times add up: eraseMs 100, writeMs 200 and completeMs 50 give statuses 1, 2 and 3 at
    // 100, 300 and 350 ms.
    const uint32_t t2 = t1 + mConfig.writeMs;
    const uint32_t t3 = t2 + mConfig.completeMs;
    cancelStatusTimers();
    mStatusTimers.push_back(mHost.Schedule(t1, [this, gen] { downloadStatus(1, gen); }));
    mStatusTimers.push_back(mHost.Schedule(t2, [this, gen] { downloadStatus(2, gen); }));
    mStatusTimers.push_back(mHost.Schedule(t3, [this, gen] { downloadStatus(3, gen); }));
}

void Unit::cancelStatusTimers() {
    for (uint64_t id : mStatusTimers)
        mHost.Cancel(id);
    mStatusTimers.clear();
}

void Unit::downloadStatus(int status, uint64_t generation) {
    if (generation != mDownloadGen) return;  // a new download began meanwhile
    // Withholding status 3 also skips the version update and the restart.
    if (status == 3 && mConfig.faults.noFinalStatus) {
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": final status withheld (fault)");
        return;
    }
    mState.lastStatus = status;
    answer(0x0E, {static_cast<uint8_t>(status)});
    if (status != 3) return;
    takeVersionOfDownload();
    if (const uint32_t ms = mConfig.faults.restartMs) {
        // The unit boots its new software: deaf until it is up again.
        mRestarting = true;
        ++mState.restarts;
        const uint64_t gen = ++mRestartGen;
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": restarting for " +
                    std::to_string(ms) + " ms (fault)");
        mHost.Schedule(ms, [this, gen] {
            if (gen == mRestartGen) mRestarting = false;
        });
    }
}

void Unit::takeVersionOfDownload() {
    // Software names its own version: the tag "SWVER:" followed by "M.m"
    // anywhere in what was written. Software without it leaves the version
    // the unit reported before.
    static constexpr char kTag[] = "SWVER:";
    constexpr size_t kTagLen = sizeof kTag - 1;
    // Only the bytes this download wrote are searched, from mDownloadStart up to mDownloadOffset.
    const Bytes& a = areaBytes(mState.downloadArea);
    const size_t end = std::min<size_t>(mDownloadOffset, a.size());
    // Anything shorter than the tag plus three bytes, as in "SWVER:2.7", cannot hold a version.
    if (end < mDownloadStart + kTagLen + 3) return;
    const auto first = a.begin() + static_cast<long>(mDownloadStart);
    const auto last = a.begin() + static_cast<long>(end);
    const auto at = std::search(first, last, kTag, kTag + kTagLen);
    // When the tag is missing, at equals last and the distance is 0, so this returns. The byte
    // after the first digit must be '.'.
    if (last - at < static_cast<long>(kTagLen + 3) || at[kTagLen + 1] != '.') return;
    auto byteOf = [](uint8_t c) {
        // Digits become their values, so "SWVER:2.7" gives version 2.7; any other byte is kept as
        // it is.
        return c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0') : c;
    };
    const Version v{byteOf(at[kTagLen]), byteOf(at[kTagLen + 2])};
    switch (mState.downloadArea) {
        case Area::Application:
            mConfig.app = v;
            break;
        case Area::Boot:
            mConfig.boot = v;
            break;
        default:
            // The start offset tells which data set was written; it matches the region offsets in
            // kRegions.
            if (mDownloadStart == 0xC0000) mConfig.iisData = v;
            if (mDownloadStart == 0x80000) mConfig.sdsData = v;
            if (mDownloadStart == 0x40000) mConfig.edsData = v;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s: now runs version %c.%c", zUnitName(mConfig.node),
                  at[kTagLen], at[kTagLen + 2]);
    mHost.Trace(line);
}

void Unit::answer(uint8_t com, const Bytes& data, uint8_t emBase, uint16_t block, uint8_t nodeByte,
                  uint32_t extraMs) {
    // The address byte of the answer is emBase plus the node. The foreign-node setting swaps in
    // another node while its count lasts.
    int emNode = mConfig.node;
    if (mConfig.faults.foreignNode && useCount(mConfig.faults.foreignCount))
        emNode = mConfig.faults.foreignNode;
    Bytes text;
    text.reserve(data.size() + 1);
    text.push_back(com);
    text.insert(text.end(), data.begin(), data.end());
    // The buffer is sized with two bytes to spare; the result is cut to the length zBuildFrame
    // reports.
    Bytes frame(text.size() + 2 + kFrameOverhead);
    const size_t n = zBuildFrame(
        frame.data(), frame.size(), nodeByte ? nodeByte : static_cast<uint8_t>(mConfig.node),
        static_cast<uint8_t>(emBase + emNode), block, kFrameTypeZoz, text.data(), text.size());
    frame.resize(n);
    // Saved before any injected fault, so a NAK resends the correct frame.
    mLastFrame = frame;
    Faults& f = mConfig.faults;
    const int stranger = f.strangerNode;
    // Only a known node other than this one can play the stranger. Its frame carries the same text
    // and delay and reaches the host before ours.
    if (stranger && UnitIndex(stranger) >= 0 && stranger != mConfig.node &&
        useCount(f.strangerCount)) {
        // Another unit's frame of the same kind on the channel just before ours.
        Bytes other(frame.size());
        const size_t m = zBuildFrame(other.data(), other.size(),
                                     nodeByte ? nodeByte : static_cast<uint8_t>(stranger),
                                     static_cast<uint8_t>(emBase + stranger), block, kFrameTypeZoz,
                                     text.data(), text.size());
        other.resize(m);
        Bytes msg{zMessageCodeOf(stranger)};
        msg.insert(msg.end(), other.begin(), other.end());
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": frame of " + zUnitName(stranger) +
                    " goes first (fault)");
        mHost.SendFromUnit(stranger, std::move(msg), mConfig.responseMs + f.delayMs + extraMs);
    }
    // Holding back only adds delay, for this answer and its possible double.
    if (f.holdMs && useCount(f.holdCount)) {
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": answer held back " +
                    std::to_string(f.holdMs) + " ms (fault)");
        extraMs += f.holdMs;
    }
    emit(frame, true, extraMs);
    if (useCount(f.duplicateCount)) {
        mHost.Trace(std::string(zUnitName(mConfig.node)) + ": answer frame doubled (fault)");
        emit(frame, true, extraMs);
    }
}

// A single byte, not a frame: frame-only faults skip it, and mLastFrame stays unchanged.
void Unit::control(uint8_t byte) {
    emit(Bytes{byte}, false, 0);
}

void Unit::emit(const Bytes& body, bool isFrame, uint32_t extraMs) {
    const std::string name = zUnitName(mConfig.node);
    const uint8_t code = zMessageCodeOf(mConfig.node);
    // Each message waits responseMs, plus the configured delay, plus any extra from the caller.
    const uint32_t delay = mConfig.responseMs + mConfig.faults.delayMs + extraMs;
    Faults& f = mConfig.faults;
    // The stray byte is sent before the real message and cannot be lost to the drop roll.
    if (useCount(f.strayCount)) mHost.SendFromUnit(mConfig.node, {code, f.strayByte}, delay);
    if (isFrame && f.oversizeLen && useCount(f.oversizeCount)) {
        Bytes junk{code};
        junk.insert(junk.end(), body.begin(), body.end());
        // The copy starts with the message code, so LEN sits one byte later than in the frame. The
        // oversized copy goes in addition to the real message.
        zPutBE16(junk.data() + 1 + FRM_LEN, f.oversizeLen);
        mHost.SendFromUnit(mConfig.node, std::move(junk), delay);
    }
    if (roll(f.dropRate)) {
        mHost.Trace(name + ": answer lost (fault)");
        return;
    }
    Bytes msg{code};
    msg.insert(msg.end(), body.begin(), body.end());
    if (isFrame && roll(f.bccErrorRate)) {
        // Flips bits of the last byte of the frame, so its check no longer matches.
        msg.back() ^= 0x5A;
        mHost.Trace(name + ": answer sent with a wrong BCC (fault)");
    }
    // Counts only messages handed to the host, control bytes included; strays and extra copies are
    // not counted.
    ++mState.answers;
    mHost.SendFromUnit(mConfig.node, std::move(msg), delay);
}

}  // namespace signsim
