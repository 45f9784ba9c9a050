// Downloads into a unit, block by block as the ZOZ cuts them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "SimNet.h"
#include "signsim/Unit.h"

using namespace simtest;

namespace {

// Every unit gets 5 ms for erasing, writing and completing, so each download here ends quickly.
constexpr const char* kQuickStatus = "[all]\nerase_ms = 5\nwrite_ms = 5\ncomplete_ms = 5\n";

// Eight bytes of download information: the total length, then the target address, each big-endian.
// For example, info(300, 0x440000) gives 00 00 01 2C 00 44 00 00.
Bytes info(uint32_t total, uint32_t address) {
    return {uint8_t(total >> 24),  uint8_t(total >> 16),   uint8_t(total >> 8),
            uint8_t(total),        uint8_t(address >> 24), uint8_t(address >> 16),
            uint8_t(address >> 8), uint8_t(address)};
}

// Blocks of at most 217 bytes per region, never spanning two regions.
std::vector<Bytes> cut(const Bytes& image,
                       std::initializer_list<std::pair<size_t, size_t>> regions) {
    std::vector<Bytes> blocks;
    for (auto [start, length] : regions) {
        size_t done = 0;
        for (;;) {
            // A region of 217·k bytes gives k full blocks; otherwise the last block holds the
            // remainder, e.g. 0x20000 bytes give 604 blocks of 217 and one of 4. A zero-length
            // region still yields one empty block, because the length is checked only after the
            // first cut.
            size_t n = std::min<size_t>(217, length - done);
            blocks.emplace_back(image.begin() + long(start + done),
                                image.begin() + long(start + done + n));
            done += n;
            if (length - done == 0) break;
        }
    }
    return blocks;
}

// Start, information, every block with its ACK; returns the status bytes the unit reported.
std::vector<int> download(SimNet& sim, int node, uint32_t total, uint32_t address,
                          const std::vector<Bytes>& blocks) {
    // Each step waits for its answer before the next is sent, so a missing ACK fails at the step
    // that caused it.
    Client& c = *sim.client;
    c.Send(Request(node, 0x09));
    ExpectControl(c.Next(), node, 0x06);
    c.Send(Request(node, 0x0B, info(total, address)));
    ExpectControl(c.Next(), node, 0x06);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const bool last = i + 1 == blocks.size();
        // Blocks are numbered from 1 and the last carries bit 0x8000, so three blocks go out as
        // 0x0001, 0x0002 and 0x8003.
        c.Send(Request(node, 0x0D, blocks[i], uint16_t((i + 1) | (last ? 0x8000 : 0))));
        auto ack = c.Next();
        // Byte 17 of the received message holds the control code. No message, or anything but ACK
        // 0x06, ends the download with an empty status list.
        if (!ack || (*ack)[17] != 0x06) {
            ADD_FAILURE() << "block " << i + 1 << " not acknowledged";
            return {};
        }
    }
    std::vector<int> statuses;
    // The status frames follow the last ACK unasked; waiting until the network is idle lets the
    // non-blocking reads below collect all of them.
    EXPECT_TRUE(sim.net->WaitIdle(kAnswerBoundMs));
    while (auto m = c.Next(0)) {
        Bytes f = FrameOf(*m);
        EXPECT_TRUE(FrameValid(f));
        // Each must be a valid 0x0E frame whose first data byte, f[9], is the status number: 1, 2,
        // 3 for a finished download.
        EXPECT_EQ(f[8], 0x0E);
        statuses.push_back(f[9]);
    }
    return statuses;
}

// Four upper-case hex digits plus the terminator fill the five bytes, so 0x9401 becomes "9401",
// the form in which askCrc returns the CRC.
std::string crcText(uint16_t crc) {
    char t[5];
    std::snprintf(t, sizeof t, "%04X", crc);
    return t;
}

std::string askCrc(SimNet& sim, int node, uint8_t selector) {
    sim.client->Send(Request(node, 0x07, {selector}));
    auto m = sim.client->Next();
    // No answer, an answer other than 0x08, or a frame shorter than 16 bytes gives an empty string
    // instead of reading past the end.
    if (!m) return "";
    Bytes f = FrameOf(*m);
    if (f.size() < 16 || f[8] != 0x08) return "";
    // Frame bytes 12 to 15 come after the selector and two zero bytes and hold the CRC as four hex
    // digits.
    return std::string(f.begin() + 12, f.begin() + 16);
}

TEST(Download, Crc16MatchesTheKnownCheckValues) {
    const char* digits = "123456789";
    EXPECT_EQ(signsim::Crc16(reinterpret_cast<const uint8_t*>(digits), 9), 0xBB3D);
    // The CRC of 0x20000 erased bytes, 0x9401, is used later as the value of a blank area.
    Bytes erased(0x20000, 0xFF);
    EXPECT_EQ(signsim::Crc16(erased.data(), erased.size()), 0x9401);
    Bytes app(0x28000, 0xFF);
    EXPECT_EQ(signsim::Crc16(app.data(), app.size()), 0x8015);
    // Continuing from an earlier result covers the concatenation.
    EXPECT_EQ(signsim::Crc16(app.data() + 0x20000, 0x8000, signsim::Crc16(app.data(), 0x20000)),
              0x8015);
}

TEST(Download, ApplicationImageLandsInMemoryAndItsCrcIsReported) {
    SimNet sim(kQuickStatus);
    // An application image: code with gaps of erased flash, then the NRI data.
    Bytes image(0x28000, 0xFF);
    // A fixed linear congruential sequence makes the image the same on every run; each byte is
    // bits 16 to 23 of the state.
    uint32_t x = 12345;
    for (size_t i = 0; i < image.size(); ++i) {
        x = x * 1103515245 + 12345;
        // Every third 4096-byte page (i / 4096 % 3 == 2) keeps 0xFF, like erased flash between
        // pieces of code.
        if ((i / 4096) % 3 != 2) image[i] = uint8_t(x >> 16);
    }
    // The two regions give 605 blocks (604 × 217 + 4) plus 152 blocks (151 × 217 + 1), 757 in all,
    // and no block crosses the boundary.
    auto blocks = cut(image, {{0, 0x20000}, {0x20000, 0x8000}});
    ASSERT_EQ(blocks.size(), 757u);
    ASSERT_EQ(blocks[604].size(), 4u);
    ASSERT_EQ(blocks.back().size(), 1u);

    // The CRC from before the download shows that the download changed it.
    const std::string before = askCrc(sim, 2, 0x01);
    // Address 0x400000 is the application area at offset 0, as the Memory read below shows.
    EXPECT_EQ(download(sim, 2, 0x28000, 0x400000, blocks), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(sim.net->Memory(2, signsim::Area::Application, 0, 0x28000), image);
    const std::string expected = crcText(signsim::Crc16(image.data(), image.size()));
    EXPECT_EQ(askCrc(sim, 2, 0x01), expected);
    EXPECT_NE(before, expected);
    signsim::UnitState st = sim.net->Unit(2);
    // The streamed front() is evaluated only when the assertion fails, that is, only when the log
    // holds an entry.
    EXPECT_TRUE(st.downloadLog.empty()) << st.downloadLog.front();
    EXPECT_EQ(st.lastStatus, 3);
    // lastBlock is the block number without the 0x8000 flag, 757 here.
    EXPECT_EQ(st.lastBlock, 757);
    // The boot software, at the same address, is untouched.
    EXPECT_NE(askCrc(sim, 2, 0x20), crcText(0x9401));
}

TEST(Download, DataSetShorterThanItsRegionLeavesTheRestErased) {
    SimNet sim(kQuickStatus);
    Bytes data(0x1234);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 3);
    auto blocks = cut(data, {{0, data.size()}});
    // 0x1234 = 4660 bytes: 21 blocks of 217 and one of 103.
    ASSERT_EQ(blocks.size(), 22u);
    // Address 0x480000 is flash offset 0x80000. The region there is 0x20000 bytes long, and only
    // its first 0x1234 are written.
    EXPECT_EQ(download(sim, 3, 0x1234, 0x480000, blocks), (std::vector<int>{1, 2, 3}));
    Bytes region(0x20000, 0xFF);
    std::memcpy(region.data(), data.data(), data.size());
    EXPECT_EQ(sim.net->Memory(3, signsim::Area::Flash, 0x80000, 0x20000), region);
    // Selector 0x60 reports the CRC over the whole region, trailing 0xFF bytes included.
    EXPECT_EQ(askCrc(sim, 3, 0x60), crcText(signsim::Crc16(region.data(), region.size())));
}

TEST(Download, UnitLogsBlocksOutOfOrderWrongTotalsAndDataPastTheEnd) {
    SimNet sim(kQuickStatus);
    Client& c = *sim.client;
    c.Send(Request(7, 0x09));
    ExpectControl(c.Next(), 7, 0x06);
    c.Send(Request(7, 0x0D, Bytes(10, 1), 0x0001));  // before the information
    ExpectControl(c.Next(), 7, 0x15);
    // 300 bytes announced for 0x440000, which is flash offset 0x40000 in the read-back below.
    c.Send(Request(7, 0x0B, info(300, 0x440000)));
    ExpectControl(c.Next(), 7, 0x06);
    c.Send(Request(7, 0x0D, Bytes(200, 0xAB), 0x0001));
    ExpectControl(c.Next(), 7, 0x06);
    c.Send(Request(7, 0x0D, Bytes(200, 0xAB), 0x0001));  // repeated: our ACK was missed
    ExpectControl(c.Next(), 7, 0x06);
    // A skipped number is refused but does not move the expected block, so 0x8002 is accepted
    // next.
    c.Send(Request(7, 0x0D, Bytes(50, 0xCD), 0x0003));  // block 2 skipped
    ExpectControl(c.Next(), 7, 0x15);
    c.Send(Request(7, 0x0D, Bytes(150, 0xCD), 0x8002));  // 50 bytes too many
    ExpectControl(c.Next(), 7, 0x06);

    // Four entries, in the order the problems arose. The repeated block 1 adds none; the overlong
    // last block adds two, one for the excess and one for the total.
    auto log = sim.net->Unit(7).downloadLog;
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[0].find("before the download information"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("block 3 out of order, expected 2"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("past the announced length"), std::string::npos) << log[2];
    EXPECT_NE(log[3].find("total mismatch: announced 300 bytes, received 350"), std::string::npos)
        << log[3];
    Bytes expected(200, 0xAB);
    // The 200 bytes of block 1, then only the first 100 of block 2's 150, since writing stops at
    // 300 bytes.
    expected.resize(300, 0xCD);
    expected.push_back(0xFF);  // nothing written past the announced length
    EXPECT_EQ(sim.net->Memory(7, signsim::Area::Flash, 0x40000, 301), expected);

}

TEST(Download, UnitRefusesInformationItCannotPlace) {
    // A unit of its own: the status frames that follow a finished download
    // would otherwise come between these requests and their NAKs.
    SimNet sim(kQuickStatus);
    Client& c = *sim.client;
    c.Send(Request(7, 0x09));
    ExpectControl(c.Next(), 7, 0x06);
    c.Send(Request(7, 0x0B, info(0x1000, 0x400000)));  // neither application nor boot
    ExpectControl(c.Next(), 7, 0x15);
    c.Send(Request(7, 0x0B, info(0x100000, 0x580000)));  // past the flash
    ExpectControl(c.Next(), 7, 0x15);
    // Both refusals are logged.
    EXPECT_EQ(sim.net->Unit(7).downloadLog.size(), 2u);
}

TEST(Download, StalledUnitAnswersAgainOnceTheFaultIsOff) {
    // With stall_after_block = 2, the unit goes silent after acknowledging two blocks.
    SimNet sim(std::string(kQuickStatus) + "[IIS1]\nstall_after_block = 2\n");
    Client& c = *sim.client;
    c.Send(Request(1, 0x09));
    ExpectControl(c.Next(), 1, 0x06);
    c.Send(Request(1, 0x0B, info(3 * 217, 0x4C0000)));
    ExpectControl(c.Next(), 1, 0x06);
    for (uint16_t b : {0x0001, 0x0002}) {
        c.Send(Request(1, 0x0D, Bytes(217, 0x11), b));
        ExpectControl(c.Next(), 1, 0x06);
    }
    c.Send(Request(1, 0x0D, Bytes(217, 0x11), 0x8003));
    // The last block goes unanswered while the fault is on.
    EXPECT_TRUE(sim.Quiet());
    sim.net->UpdateFaults(1, [](signsim::Faults& f) { f.stallAfterBlock = 0; });
    c.Send(Request(1, 0x0D, Bytes(217, 0x11), 0x8003));  // the ZOZ's resend
    ExpectControl(c.Next(), 1, 0x06);
    // The resent last block completes the download, so statuses 1 to 3 follow its ACK.
    for (int status : {1, 2, 3}) {
        auto m = c.Next();
        ASSERT_TRUE(m);
        EXPECT_EQ(FrameOf(*m)[9], status);
    }
}

TEST(Download, WithheldFinalStatusStopsAfterWriting) {
    SimNet sim(std::string(kQuickStatus) + "[SDS2]\nno_final_status = yes\n");
    // One 100-byte block numbered 0x8001. The unit writes it but leaves out the final status, so
    // download() collects only 1 and 2.
    auto statuses = download(sim, 4, 100, 0x480000, {Bytes(100, 0x42)});
    EXPECT_EQ(statuses, (std::vector<int>{1, 2}));
    EXPECT_EQ(sim.net->Unit(4).lastStatus, 2);
}

}  // namespace

namespace {

// A unit that restarts after its download hears nothing until it is up, then
// reports the version that the new software names; software naming none
// leaves the version it had.
TEST(Download, UnitRestartsAfterCompletionAndRunsTheVersionItWasGiven) {
    SimNet sim(std::string(kQuickStatus) + "[SDS2]\nrestart_ms = 200\n");
    Bytes data(100, 0x42);
    // The version is named by text inside the data; nine bytes are copied at offset 10, without
    // the terminator.
    const char tag[] = "SWVER:2.7";
    std::memcpy(data.data() + 10, tag, sizeof tag - 1);
    EXPECT_EQ(download(sim, 4, 100, 0x480000, {data}), (std::vector<int>{1, 2, 3}));
    // download() waited until nothing was scheduled: the restart is over.
    EXPECT_EQ(sim.net->Unit(4).restarts, 1);
    sim.client->Send(Request(4, 0x05));
    // The answer to 0x05 now carries the version taken from the data.
    ExpectAnswer(sim.client->Next(), 4, 6, 0x24, 0x8001, 0x06, {1, 6, 2, 7, 3, 0});

    // While it restarts, it hears nothing.
    Client& c = *sim.client;
    c.Send(Request(4, 0x09));
    ExpectControl(c.Next(), 4, 0x06);
    c.Send(Request(4, 0x0B, info(100, 0x480000)));
    ExpectControl(c.Next(), 4, 0x06);
    // The second download's data contains no version text.
    c.Send(Request(4, 0x0D, Bytes(100, 0x43), 0x8001));
    ExpectControl(c.Next(), 4, 0x06);
    for (int status : {1, 2, 3}) {
        auto m = c.Next();
        ASSERT_TRUE(m);
        EXPECT_EQ(FrameOf(*m)[9], status);
    }
    // This request falls within the 200 ms restart after the third status. It gets no answer and
    // is counted as unheard.
    c.Send(Request(4, 0x01));
    EXPECT_TRUE(sim.Quiet());
    EXPECT_EQ(sim.net->Unit(4).unheardRequests, 1);
    // After the restart the unit answers again, still with the version from the first download.
    c.Send(Request(4, 0x05));
    ExpectAnswer(c.Next(), 4, 6, 0x24, 0x8001, 0x06, {1, 6, 2, 7, 3, 0});
    EXPECT_EQ(sim.net->Unit(4).restarts, 2);
}

}  // namespace
