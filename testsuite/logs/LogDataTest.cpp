/*
 * Checks the historical and self-test log decoders on answer frames. It covers how many records an
 * answer yields, how each record becomes a fixed-width display line, the store's capacity and cut
 * message, and that an answer too short for its fields is refused without reading past its bytes.
 * As the log screens do, decoders are given a pointer at the command code, frame offset 8, and the
 * frame length less 2. ExactFrame repeats this on heap buffers of exactly the frame's size.
 * FixedClock pins the PC clock so the date and time strings are known.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "LogTestSupport.h"
#include "link/Frame.h"
#include "logs/HistoricalLogData.h"
#include "logs/SelfTestLogData.h"

using namespace ZOZ::Logs;
using logtest::Decode;
using logtest::HistEntry;
using logtest::HistFrame;

namespace {

// The decoders are given the data from the command code (frame offset 8)
// and, as its length, the frame's length less 2: 6 more than the bytes there.
constexpr int32_t kFromCom = 6;

// All entries share one date, seconds run with k, condition byte 1, and IDs count up from firstId,
// so each decoded line can be matched by its ID.
std::vector<HistEntry> Entries(int n, int firstId = 0) {
    std::vector<HistEntry> v;
    for (int k = 0; k < n; ++k) {
        v.push_back({2024, 3, 14, 22, 41, static_cast<uint8_t>(k % 60), 1,
                     static_cast<uint8_t>(firstId + k)});
    }
    return v;
}

}  // namespace

// Each entry adds 14 to LEN: an empty answer has 13 and fourteen entries give 13 + 14 × 14 = 209.
// An empty answer decodes to an empty list, not to nullopt, and leaves the count at 14.
TEST(HistoricalLog, AnswerLengthGivesTheEntryCount) {
    auto tables = logtest::MakeTables();
    HistoricalLogData log(*tables);
    auto full = HistFrame(1, Entries(14));
    ASSERT_EQ(ZOZ::Communication::zGetBE16(&full[1]), 209);
    EXPECT_EQ(Decode(log, full)->size(), 14u);
    auto empty = HistFrame(1, {});
    ASSERT_EQ(ZOZ::Communication::zGetBE16(&empty[1]), 13);
    auto none = Decode(log, empty);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(log.LogCount(), 14);
}

// Answers add to one store: LogCount is the running total, and lines are numbered 00001 to 00030
// straight across the three answers.
TEST(HistoricalLog, ThirtyEntriesInThreeAnswers) {
    logtest::FixedClock clock;
    auto tables = logtest::MakeTables(40);
    HistoricalLogData log(*tables);
    const int parts[] = {14, 14, 2};
    int id = 0;
    std::vector<int32_t> counts;
    for (int n : parts) {
        auto lines = Decode(log, HistFrame(2, Entries(n, id)));
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(lines->size(), static_cast<size_t>(n));
        counts.push_back(log.LogCount());
        id += n;
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{14, 28, 30}));
    std::vector<std::string> all = log.GetLogs();
    ASSERT_EQ(all.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        char seq[8];
        std::snprintf(seq, sizeof seq, "%05d", i + 1);
        EXPECT_EQ(all[i].substr(0, 5), seq);
        EXPECT_NE(all[i].find("IIS2 ID " + std::to_string(i)), std::string::npos) << all[i];
    }
    // GetLogs(start, count) is clipped to the store: five asked from 28 give two, and a start at
    // the end or below 0 gives none.
    EXPECT_EQ(log.GetLogs(28, 5), (std::vector<std::string>{all[28], all[29]}));
    EXPECT_TRUE(log.GetLogs(30, 1).empty());
    EXPECT_TRUE(log.GetLogs(-1, 3).empty());
    // Equip names the last answer's unit. Date and Time come from the pinned PC clock, not from
    // the entries, with the time in dashes.
    EXPECT_EQ(log.Equip(), "IIS-2");
    EXPECT_EQ(log.Date(), "03-15-2024");
    EXPECT_EQ(log.Time(), "10-05-09");
}

// Year 0x07E8 is read big-endian as 2024. Condition 1 shows Failure and 2 shows Exception, while 0
// and 7 leave nine spaces. ID 12, with no description, shows "No Reference (ID:12)". The
// Windows-1252 degree sign appears as UTF-8 in the line.
TEST(HistoricalLog, RecordFieldsAndDisplayLine) {
    auto tables = logtest::MakeTables(5);
    tables->stHistTbl[0].strDesc[2] = "Door";
    tables->stHistTbl[0].strDesc[3] =
        "70 \xB0"
        "C";  // Windows-1252 degree sign
    HistoricalLogData log(*tables);
    auto lines = Decode(log, HistFrame(1, {{0x07E8, 3, 5, 22, 41, 7, 1, 2},
                                           {2024, 12, 31, 0, 0, 0, 2, 3},
                                           {9, 1, 2, 3, 4, 5, 0, 12},
                                           {2024, 1, 1, 1, 1, 1, 7, 1}}));
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[0], "00001  03-05-2024  22:41:07    IIS-1     Failure     Door      ");
    EXPECT_EQ((*lines)[1],
              "00002  12-31-2024  00:00:00    IIS-1    Exception    70 \xC2\xB0"
              "C     ");
    EXPECT_EQ((*lines)[2], "00003  01-02-0009  03:04:05    IIS-1" + std::string(17, ' ') +
                               "No Reference (ID:12)");
    EXPECT_EQ(log.Record(3).condition, std::string(9, ' '));
    EXPECT_EQ(log.Record(3).description, "IIS1 ID 1");
    EXPECT_EQ(log.Record(0).location, "IIS-1");
    EXPECT_EQ(log.Record(0).spare, "");
}

// Unit 9 is not in the table, so descriptions come from the first entry (IIS1) and the location is
// five spaces. Unit 7 gives " EDS ".
TEST(HistoricalLog, UnknownEquipmentUsesTheFirstTableEntry) {
    auto tables = logtest::MakeTables();
    HistoricalLogData log(*tables);
    auto lines = Decode(log, HistFrame(9, Entries(1, 4)));
    EXPECT_EQ(log.Record(0).description, "IIS1 ID 4");
    EXPECT_EQ(log.Record(0).location, "     ");
    EXPECT_EQ(log.Equip(), "     ");
    Decode(log, HistFrame(7, Entries(1, 4)));
    EXPECT_EQ(log.Record(1).description, "EDS ID 4");
    EXPECT_EQ(log.Record(1).location, " EDS ");
}

// An answer built with 0x12 in place of the historical code 0x1A, an answer too short for its
// header, or a null pointer each give nullopt. Count and equipment are left as they were.
TEST(HistoricalLog, OtherAnswersChangeNothing) {
    auto tables = logtest::MakeTables();
    HistoricalLogData log(*tables);
    Decode(log, HistFrame(1, Entries(3)));
    const std::string equip = log.Equip();
    EXPECT_FALSE(Decode(log, HistFrame(2, Entries(3), 0x12)).has_value());
    const uint8_t shortAnswer[] = {0x1A, 0, 0, 0, 0};
    EXPECT_FALSE(log.SetLogs(shortAnswer, kFromCom + sizeof shortAnswer).has_value());
    EXPECT_FALSE(log.SetLogs(nullptr, 100).has_value());
    EXPECT_EQ(log.LogCount(), 3);
    EXPECT_EQ(log.Equip(), equip);
}

// Eight answers of 14 make 112 entries. The store keeps 100, counts 12 as dropped, and the cut
// message names both totals.
TEST(HistoricalLog, StoreKeepsTheFirstHundredAndSaysTheLogWasCut) {
    auto tables = logtest::MakeTables();
    HistoricalLogData log(*tables);
    for (int a = 0; a < 8; ++a)
        Decode(log, HistFrame(1, Entries(14)));  // 112 entries
    EXPECT_EQ(log.LogCount(), 100);
    EXPECT_EQ(log.DroppedCount(), 12);
    EXPECT_EQ(log.GetLogs().back().substr(0, 5), "00100");
    EXPECT_NE(log.CutMessage().find("112"), std::string::npos) << log.CutMessage();
    EXPECT_NE(log.CutMessage().find("first 100"), std::string::npos) << log.CutMessage();
    // An answer that finds the store full adds no lines.
    auto more = Decode(log, HistFrame(1, Entries(2)));
    ASSERT_TRUE(more.has_value());
    EXPECT_TRUE(more->empty());
    // ClearLogs resets the count, the dropped total and the message together.
    log.ClearLogs();
    EXPECT_EQ(log.LogCount(), 0);
    EXPECT_EQ(log.DroppedCount(), 0);
    EXPECT_EQ(log.CutMessage(), "");
}

TEST(HistoricalLog, TheGivenLengthDecidesHowManyEntriesAreRead) {
    // Bytes past the given length are never read, whatever the frame holds.
    auto tables = logtest::MakeTables();
    HistoricalLogData log(*tables);
    auto frame = HistFrame(1, Entries(20));
    // The length given is 70 bytes, five entries, less than the frame holds, so 20 − 5 = 15 lines
    // are decoded.
    auto lines = log.SetLogs(frame.data() + 8, static_cast<int32_t>(frame.size()) - 2 - 14 * 5);
    EXPECT_EQ(lines->size(), 15u);
}

// Answers cut short, copied to buffers of exactly their size as the window
// copies them: a decoder reads nothing past the frame.
TEST(LogDecoders, FramesTooShortForTheirFieldsAreRefused) {
    // Each case copies only the first frameLen bytes of a two-entry answer. Up to 18 bytes is
    // refused, and 19 is the shortest copy decoded.
    auto tables = logtest::MakeTables();
    auto hist = HistFrame(1, Entries(2));
    const struct {
        size_t frameLen;
        bool decoded;
    } histCases[] = {{9, false}, {12, false}, {18, false}, {19, true}, {32, true}};
    for (const auto& c : histCases) {
        HistoricalLogData log(*tables);
        std::vector<uint8_t> exact(hist.begin(), hist.begin() + c.frameLen);
        auto lines = log.SetLogs(exact.data() + 8, int32_t(exact.size()) - 2);
        EXPECT_EQ(lines.has_value(), c.decoded) << c.frameLen;
    }
    const struct {
        size_t frameLen;
        bool decoded;
    } selfCases[] = {{9, false}, {21, false}, {26, false}, {27, true}};
    // Byte 8 is the self-test command code and byte 26 holds the result, so 27 bytes is the
    // shortest copy accepted. Result 5 marks Flash-ROM as failed.
    for (const auto& c : selfCases) {
        SelfTestLogData log(LogType::SelfTestDownload);
        std::vector<uint8_t> exact(c.frameLen, 0);
        exact[8] = 0x12;
        if (c.frameLen > 26) exact[26] = 5;
        auto lines = log.SetLogs(exact.data() + 8, int32_t(exact.size()) - 2);
        EXPECT_EQ(lines.has_value(), c.decoded) << c.frameLen;
        if (lines) {
            EXPECT_EQ(log.Record(0).condition, " Failure ");
        }
    }
}

// Result bits 0, 1 and 2 fail Flash-ROM, SRAM and VRAM in turn: 5 fails the first and third.
// Results 8 and 255 make all three NG. Byte 17, set to 3, makes the unit SDS-1.
TEST(SelfTestLog, ResultBitsGiveTheThreeConditions) {
    struct Case {
        uint8_t result;
        const char* flash;
        const char* sram;
        const char* vram;
    } cases[] = {
        {0, "   Pass  ", "   Pass  ", "   Pass  "},   {5, " Failure ", "   Pass  ", " Failure "},
        {7, " Failure ", " Failure ", " Failure "},   {8, "    NG   ", "    NG   ", "    NG   "},
        {255, "    NG   ", "    NG   ", "    NG   "},
    };
    logtest::FixedClock clock;
    for (const Case& c : cases) {
        SelfTestLogData log(LogType::SelfTestDownload);
        uint8_t answer[25] = {0x12};
        answer[17] = 3;
        answer[18] = c.result;
        auto lines = log.SetLogs(answer, kFromCom + sizeof answer);
        ASSERT_EQ(lines->size(), 3u);
        EXPECT_EQ(log.Record(0).condition, c.flash) << int(c.result);
        EXPECT_EQ(log.Record(1).condition, c.sram) << int(c.result);
        EXPECT_EQ(log.Record(2).condition, c.vram) << int(c.result);
        EXPECT_EQ(log.Record(0).description, "Flash-ROM Check");
        EXPECT_EQ(log.Record(1).description, "Battery Backup SRAM Check");
        EXPECT_EQ(log.Record(2).description, "VRAM Check");
        EXPECT_EQ((*lines)[2], "00003  03-15-2024  10:05:09    SDS-1    " + std::string(c.vram) +
                                   "    VRAM Check");
    }
}

// A length that stops before the result byte, or command 0x1A, is refused. SelfTestDownload holds
// 10 records: three answers of three make 9, and a fourth adds one and drops 2. ViewData holds
// 100.
TEST(SelfTestLog, WrongOrShortAnswerAndAFullStore) {
    SelfTestLogData log(LogType::SelfTestDownload);
    EXPECT_EQ(log.Capacity(), 10);
    uint8_t answer[25] = {0x12};
    answer[17] = 1;
    EXPECT_FALSE(log.SetLogs(answer, kFromCom + 18).has_value());
    answer[0] = 0x1A;
    EXPECT_FALSE(log.SetLogs(answer, kFromCom + 19).has_value());
    EXPECT_EQ(log.LogCount(), 0);
    answer[0] = 0x12;
    for (int k = 0; k < 3; ++k)
        log.SetLogs(answer, kFromCom + 19);
    EXPECT_EQ(log.LogCount(), 9);
    auto lines = log.SetLogs(answer, kFromCom + 19);
    EXPECT_EQ(lines->size(), 1u);
    EXPECT_EQ(log.LogCount(), 10);
    EXPECT_EQ(log.DroppedCount(), 2);
    EXPECT_EQ(SelfTestLogData(LogType::ViewData).Capacity(), 100);
}

// Dates are two big-endian year bytes, then month and day, shown as MM-DD-YYYY. The year is padded
// to four digits and the month is not checked, so 123 passes through. The PC time comes both with
// dashes and with colons.
TEST(LogClock, ByteAndClockHelpers) {
    const uint8_t date[] = {0x07, 0xE8, 3, 5};
    EXPECT_EQ(LogData::MakeDateString(date), "03-05-2024");
    const uint8_t bigDate[] = {0x00, 0x07, 123, 1};
    EXPECT_EQ(LogData::MakeDateString(bigDate), "123-01-0007");
    const uint8_t time[] = {9, 8, 7};
    EXPECT_EQ(LogData::MakeTimeString(time), "09:08:07");
    logtest::FixedClock clock;
    EXPECT_EQ(LogData::GetPCDateString(), "03-15-2024");
    EXPECT_EQ(LogData::GetPCTimeString(), "10-05-09");
    EXPECT_EQ(LogData::GetPCTimeString2(), "10:05:09");
}

namespace {

// A frame as it arrives: copied to a heap buffer of exactly its size, so a
// read past its end is a read past the allocation.
struct ExactFrame {
    // Holds the exact-size copy, so a read past its end falls outside the allocation.
    std::unique_ptr<uint8_t[]> bytes;
    int32_t size;
    explicit ExactFrame(const std::vector<uint8_t>& f)
        : bytes(std::make_unique<uint8_t[]>(f.size())), size(static_cast<int32_t>(f.size())) {
        std::copy(f.begin(), f.end(), bytes.get());
    }
    // As the log screens hand it over: from the command code, frame length - 2.
    template <class Log>
    auto DecodeWith(Log& log) const {
        return log.SetLogs(bytes.get() + 8, size - 2);
    }
};

// Reads whitespace-separated hex tokens as bytes and stops at the first token that is not hex.
std::vector<uint8_t> HexBytes(const std::string& text) {
    std::vector<uint8_t> out;
    std::istringstream in(text);
    unsigned v;
    while (in >> std::hex >> v)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Builds a frame whose text is the command byte followed by dataBytes fill bytes. The buffer is 10
// bytes longer than the text, then cut to the length zBuildFrame returns.
std::vector<uint8_t> FrameWith(uint8_t com, std::size_t dataBytes, uint8_t fill) {
    std::vector<uint8_t> text(1 + dataBytes, fill);
    text[0] = com;
    std::vector<uint8_t> frame(text.size() + 10);
    frame.resize(ZOZ::Communication::zBuildFrame(frame.data(), frame.size(), 1, 0x21, 0x8001, 0,
                                                 text.data(), text.size()));
    return frame;
}

}  // namespace

// Answers shorter than their kind needs hold no records and are never read
// past their last byte: historical answers of 13-18 bytes, self-test answers
// of 21-26, among them the two frames that once made the decoders overrun.
TEST(LogAnswers, ShortAnswersHoldNoRecordsAndAreReadOnlyWithinTheirBytes) {
    // Historical frames carry 2 to 7 data bytes after 0x1A, and self-test frames carry 10 to 15
    // after 0x12. The two literal frames are added to each list.
    auto tables = logtest::MakeTables();
    std::vector<std::vector<uint8_t>> hist, self;
    for (std::size_t n = 2; n <= 7; ++n)
        hist.push_back(FrameWith(0x1A, n, 0x01));
    for (std::size_t n = 10; n <= 15; ++n)
        self.push_back(FrameWith(0x12, n, 0x80));
    hist.push_back(HexBytes("02 00 05 80 80 01 01 21 1A 00 00 03 3F"));
    self.push_back(
        HexBytes("02 00 0D 80 80 01 04 24 12 80 00 00 00 00 00 00 00 00 00 03 BF"));
    for (const auto& f : hist) {
        SCOPED_TRACE(f.size());
        HistoricalLogData log(*tables);
        EXPECT_FALSE(ExactFrame(f).DecodeWith(log).has_value());
        EXPECT_EQ(log.LogCount(), 0);
        // A refused answer sets no unit, so Equip stays empty.
        EXPECT_EQ(log.Equip(), "");
    }
    for (const auto& f : self) {
        SCOPED_TRACE(f.size());
        SelfTestLogData log(LogType::SelfTestDownload);
        EXPECT_FALSE(ExactFrame(f).DecodeWith(log).has_value());
        EXPECT_EQ(log.LogCount(), 0);
    }
}

// The shortest answers that are complete, and full ones, on exact-size
// copies: (LEN - 8) / 14 historical entries, three self-test checks.
TEST(LogAnswers, CompleteAnswersOnExactSizeCopies) {
    // Eight data bytes make the shortest complete historical answer, holding no entries.
    auto tables = logtest::MakeTables();
    struct Case {
        std::vector<uint8_t> frame;
        std::size_t entries;
    } cases[] = {
        {FrameWith(0x1A, 8, 0x01), 0},
        {HistFrame(1, Entries(1)), 1},
        {HistFrame(1, Entries(14)), 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.size());
        HistoricalLogData log(*tables);
        auto lines = ExactFrame(c.frame).DecodeWith(log);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(lines->size(), c.entries);
    }
    logtest::FixedClock clock;
    // Sixteen data bytes make the shortest complete self-test answer, and eighteen still yield
    // exactly three lines.
    for (std::size_t dataBytes : {16, 18}) {
        SCOPED_TRACE(dataBytes);
        SelfTestLogData log(LogType::SelfTestDownload);
        auto lines = ExactFrame(FrameWith(0x12, dataBytes, 0x00)).DecodeWith(log);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(lines->size(), 3u);
    }
}
