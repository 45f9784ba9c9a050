// The download flow that the progress window and zozctl drive: requests in
// order, answers by result code, byte count, status texts and the abort point.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SoftTestUtil.h"
#include "link/ComDefs.h"
#include "software/DownloadFlow.h"
#include "platform/Pump.h"
#include "software/zSoftImage.h"

namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;

// Each test starts from a checked and prepared SDS set of 0x1234 bytes, with a flow that has sent
// nothing yet; the helpers below feed the flow requests and answers the way the link would.
class DownloadFlowTest : public softtest::SoftFixture {
protected:
    // Initialize comes before Prepare; Prepare reads the set named in info_ into store_ and fixes
    // the byte total and abort point that the later checks rely on.
    void SetUp() override {
        SoftFixture::SetUp();
        store_ = std::make_unique<tSOFT_DOWN_STORE>();
        // An SDS set of 0x1234 bytes: 21 blocks of 217 and one of 103.
        const std::vector<uint8_t> data = softtest::RandomBytes(0x1234, 4);
        std::string text;
        // Cuts the data into S1 records of 32 bytes at their own offsets: 0x1234 is 4660, so there
        // are 145 full records and a last one of 20 bytes.
        for (size_t at = 0; at < data.size(); at += 32) {
            std::vector<uint8_t> rec(
                data.begin() + static_cast<long>(at),
                data.begin() + static_cast<long>(std::min(at + 32, data.size())));
            text += softtest::SRec('1', static_cast<uint32_t>(at), rec) + "\n";
        }
        Write("set/SDS.mot", text);
        // Kind 4 names SDS.mot; the check has to succeed so that info_ holds the file name Prepare
        // reads.
        ASSERT_EQ(zDownloadFileCheck(*info_, Folder("set"), 0, 4), 1);
        flow_.Initialize();
        ASSERT_TRUE(flow_.Prepare(*info_, busy_, *store_, 4));
    }

    // Takes the next request, requires that there is one and reports it sent, as the link would;
    // without RequestSent the flow keeps waiting and later requests do not come out.
    _tCOM_REQUEST_PARAM Next() {
        auto req = flow_.NextRequest(CNCT_SDS2, *store_);
        EXPECT_TRUE(req.has_value());
        flow_.RequestSent(true);
        return req.value_or(_tCOM_REQUEST_PARAM{});
    }
    // A bare result code with no frame, the form that most answers here take.
    void Answer(int32_t result) { flow_.OnResponse(result, nullptr, 0, *store_); }
    // A progress answer holds the block number high byte first; the flow counts bytes by blocks,
    // so Progress(21) stands for 21 * 217 = 4557 bytes.
    void Progress(uint16_t n) {
        const uint8_t d[4] = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0, 22};
        flow_.OnResponse(RSP_DL_PROGRESS, d, 4, *store_);
    }
    // A final-status frame in which only the status code changes; the flow reads that code from
    // the frame and sets its status text from it.
    void Status(uint8_t code) {
        const uint8_t f[] = {0x02, 0x00, 0x04, 0x00, 0x80, 0x01,
                             0x04, 0x24, 0x0E, code, 0x03, 0x00};
        flow_.OnResponse(RSP_DL_FINAL, f, sizeof f, *store_);
    }

    // The data request carries this store's own address, as the first test checks, so the store
    // lives on the heap for the whole test.
    std::unique_ptr<tSOFT_DOWN_STORE> store_;
    DownloadFlow flow_;
};

// Each step is a single request, and the next one comes out only after the answer the flow waits
// for; other answers leave it waiting.
TEST_F(DownloadFlowTest, RequestsGoOutInOrderOneAnswerAtATime) {
    EXPECT_EQ(flow_.Status(), "Connecting...");
    EXPECT_EQ(flow_.ValueText(), "0 / 4660");
    // 98 percent of the 4660 bytes, cut down to a whole number: 4660 * 98 / 100 = 4566.8, so 4566.
    EXPECT_EQ(flow_.AbortPoint(), 4566u);

    _tCOM_REQUEST_PARAM start = Next();
    EXPECT_EQ(start.CNCT, CNCT_SDS2);
    EXPECT_EQ(start.command_ptn, PTN_DOWN_START);
    EXPECT_EQ(start.iPriority, 1);
    EXPECT_EQ(start.dwDataLen, 0u);
    // The start request is still unanswered, so the flow has nothing to send.
    EXPECT_FALSE(flow_.NextRequest(CNCT_SDS2, *store_)) << "no second request before the answer";
    EXPECT_FALSE(flow_.AbortAllowed());

    Answer(RSP_PARTIAL);  // changes nothing
    EXPECT_FALSE(flow_.NextRequest(CNCT_SDS2, *store_));
    Answer(RSP_DL_STARTED);
    EXPECT_EQ(flow_.Status(), "ROM Data Connecting...");
    EXPECT_TRUE(flow_.AbortAllowed());
    _tCOM_REQUEST_PARAM info = Next();
    EXPECT_EQ(info.command_ptn, PTN_DOWN_INFO);
    // The info request carries eight bytes, and the first four hold the set's length 0x1234 high
    // byte first.
    ASSERT_EQ(info.dwDataLen, 8u);
    EXPECT_EQ(std::vector<uint8_t>(info.pbyData, info.pbyData + 8),
              (std::vector<uint8_t>{0x00, 0x00, 0x12, 0x34, 0x00, 0x48, 0x00, 0x00}));

    Answer(RSP_DL_READY);
    EXPECT_EQ(flow_.Status(), "ROM Data Downloading...");
    // The ready answer already counts the first block as sent: 217 of 4660.
    EXPECT_EQ(flow_.ValueText(), "217 / 4660");
    _tCOM_REQUEST_PARAM data = Next();
    EXPECT_EQ(data.command_ptn, PTN_DOWN_DATA);
    ASSERT_EQ(data.dwDataLen, sizeof(tSOFT_DOWN_ZOZ_INFO));
    const auto* zi = reinterpret_cast<const tSOFT_DOWN_ZOZ_INFO*>(data.pbyData);
    // The data request passes a tSOFT_DOWN_ZOZ_INFO with the block count, 22, and the store the
    // blocks are read from.
    EXPECT_EQ(zi->iDownBlockCnt, 22);
    EXPECT_EQ(zi->pStore, store_.get());
    EXPECT_EQ(flow_.LastSent(), DownloadFlow::kSentData);
    EXPECT_FALSE(flow_.NextRequest(CNCT_SDS2, *store_)) << "the link sends the blocks itself";
}

TEST_F(DownloadFlowTest, AbortIsRefusedOncePastNinetyEightPercentAndItEndsCompleted) {
    Next();
    Answer(RSP_DL_STARTED);
    Next();
    Answer(RSP_DL_READY);
    Next();
    // Blocks 2 to 21; block 1 was counted on the ready answer.
    for (uint16_t n = 2; n <= 21; ++n)
        Progress(n);
    EXPECT_EQ(flow_.Bytes(), 21u * 217u);  // 4557, not past 4566
    EXPECT_TRUE(flow_.AbortAllowed());
    EXPECT_FALSE(flow_.PastAbortPoint());
    // The last block brings only 103 bytes: 4557 + 103 = 4660, which passes 4566.
    Progress(22);
    EXPECT_EQ(flow_.ValueText(), "4660 / 4660");
    EXPECT_FALSE(flow_.AbortAllowed());
    EXPECT_TRUE(flow_.PastAbortPoint());
    EXPECT_FALSE(flow_.Abort());

    const struct {
        uint8_t code;
        const char* status;
        bool finished;
    } steps[] = {{1, "Flash ROM Erasing...", false},
                 {9, "Flash ROM Erasing...", false},
                 {2, "Flash ROM Writing...", false},
                 {3, "Download completed.", true}};
    // Each status code sets its text in turn; after code 1, code 9 still shows the erase text, and
    // only code 3 finishes the flow.
    for (const auto& s : steps) {
        Status(s.code);
        EXPECT_EQ(flow_.Status(), s.status) << int(s.code);
        EXPECT_EQ(flow_.Finished(), s.finished) << int(s.code);
    }
    EXPECT_EQ(flow_.Ending(), DownloadFlow::End::Completed);
    Answer(RSP_NO_RESPONSE);  // nothing counts after the end
    EXPECT_EQ(flow_.Ending(), DownloadFlow::End::Completed);
}

// An abort after the started answer ends the flow at once, and no further request comes out.
TEST_F(DownloadFlowTest, AbortWhileAllowedEndsTheDownload) {
    Next();
    // Before RSP_DL_STARTED the abort is refused, just as AbortAllowed was false in the first
    // test.
    EXPECT_FALSE(flow_.Abort()) << "not before the unit has started";
    Answer(RSP_DL_STARTED);
    EXPECT_TRUE(flow_.Abort());
    EXPECT_EQ(flow_.Ending(), DownloadFlow::End::Aborted);
    EXPECT_FALSE(flow_.NextRequest(CNCT_SDS2, *store_));
}

// In a one-block set the first counted block is the whole set, so abort is refused from the ready
// answer on, while the flow is not yet finished.
TEST_F(DownloadFlowTest, AOneBlockSetIsPastTheAbortPointWithItsFirstBlock) {
    // 100 bytes of EDS data: one block, abort point 98.
    Write("one/EDS.mot", softtest::SRec('1', 0, softtest::RandomBytes(100, 9)) + "\n");
    // Kind 5 names EDS.mot; the flow is initialized again because SetUp already prepared the SDS
    // set.
    ASSERT_EQ(zDownloadFileCheck(*info_, Folder("one"), 0, 5), 1);
    flow_.Initialize();
    ASSERT_TRUE(flow_.Prepare(*info_, busy_, *store_, 5));
    ASSERT_EQ(store_->iDownBlockCnt, 1);
    Next();
    Answer(RSP_DL_STARTED);
    EXPECT_TRUE(flow_.AbortAllowed()) << "nothing counted yet";
    Next();
    Answer(RSP_DL_READY);
    // All 100 bytes are counted in one step, which passes the abort point of 98.
    EXPECT_EQ(flow_.ValueText(), "100 / 100");
    EXPECT_TRUE(flow_.PastAbortPoint());
    EXPECT_FALSE(flow_.AbortAllowed());
    EXPECT_FALSE(flow_.Abort());
    EXPECT_FALSE(flow_.Finished());
}

// A status frame without data (LEN 3: ETX, 0x03, where the code would be)
// or one cut short is no status: the unit may still be erasing or writing.
TEST_F(DownloadFlowTest, AStatusFrameWithoutItsCodeIsNotCompletion) {
    // Drives the flow into the writing state: all 22 blocks counted, then status code 2.
    Next();
    Answer(RSP_DL_STARTED);
    Next();
    Answer(RSP_DL_READY);
    Next();
    for (uint16_t n = 2; n <= 22; ++n)
        Progress(n);
    Status(2);
    const std::vector<std::vector<uint8_t>> frames = {
        {0x02, 0x00, 0x03, 0x00, 0x80, 0x01, 0x04, 0x24, 0x0E, 0x03, 0x00},
        {0x02, 0x00, 0x04, 0x00, 0x80, 0x01, 0x04, 0x24, 0x0E, 0x03, 0x03},
    };
    // Neither frame moves the flow: the text stays on writing and the flow does not finish; the
    // proper code-3 frame afterwards still completes it.
    for (const auto& f : frames) {
        flow_.OnResponse(RSP_DL_FINAL, f.data(), static_cast<int32_t>(f.size()), *store_);
        EXPECT_EQ(flow_.Status(), "Flash ROM Writing...") << f.size();
        EXPECT_FALSE(flow_.Finished()) << f.size();
    }
    Status(3);
    EXPECT_EQ(flow_.Ending(), DownloadFlow::End::Completed);
}

// Any answer other than the download ones ends the flow as Closed, and a request the link refused
// ends it as Failed.
TEST_F(DownloadFlowTest, AnswersOutsideTheDownloadAndRefusalsEndIt) {
    const struct {
        int32_t result;  // 0: the request is refused
        DownloadFlow::End end;
    } cases[] = {{RSP_COMPLETE, DownloadFlow::End::Closed},
                 {RSP_NO_RESPONSE, DownloadFlow::End::Closed},
                 {RSP_COMM_ERROR, DownloadFlow::End::Closed},
                 {RSP_UNEXPECTED, DownloadFlow::End::Closed},
                 {0, DownloadFlow::End::Failed}};
    for (const auto& c : cases) {
        // Each case starts again from Initialize and Prepare on the same store, so no case carries
        // over into the next.
        flow_.Initialize();
        ASSERT_TRUE(flow_.Prepare(*info_, busy_, *store_, 4));
        ASSERT_TRUE(flow_.NextRequest(CNCT_SDS1, *store_));
        // A zero result marks the request as not sent, so no answer follows; Finished and the
        // missing next request hold in either case.
        flow_.RequestSent(c.result != 0);
        if (c.result) Answer(c.result);
        EXPECT_EQ(flow_.Ending(), c.end) << c.result;
        EXPECT_TRUE(flow_.Finished());
        EXPECT_FALSE(flow_.NextRequest(CNCT_SDS1, *store_));
    }
}

// A download started while another screen's parse lets the window's events
// run: refused with a message that says why, never a silent end.
TEST_F(DownloadFlowTest, APrepareDuringAnotherParseSaysSo) {
    // A set big enough for the parse to let events run.
    Write("big/SDS.mot", [] {
        // 0x40000 bytes in 32-byte records make 8192 lines, enough for the parse to run the pump.
        std::string text;
        const std::vector<uint8_t> data = softtest::RandomBytes(0x40000, 5);
        for (size_t at = 0; at < data.size(); at += 32)
            text += softtest::SRec('1', static_cast<uint32_t>(at),
                                   std::vector<uint8_t>(data.begin() + static_cast<long>(at),
                                                        data.begin() + static_cast<long>(at + 32))) +
                    "\n";
        return text;
    }());
    auto other = std::make_unique<_tCRC_INFO>();
    ASSERT_EQ(zDownloadFileCheck(*other, Folder("big"), 0, 4), 1);
    bool nestedRan = false;
    bool nestedPrepared = true;
    DownloadFlow::End nestedEnd = DownloadFlow::End::None;
    // The hook runs once, inside the outer zCheckCRC, and tries a second Prepare there; that
    // nested flow has to refuse and end as Failed while the outer parse completes.
    platform::SetPumpHooks({[&] {
                                if (nestedRan) return;
                                nestedRan = true;
                                DownloadFlow nested;
                                nested.Initialize();
                                nestedPrepared = nested.Prepare(*info_, busy_, *store_, 4);
                                nestedEnd = nested.Ending();
                            },
                            nullptr});
    shown_.clear();
    EXPECT_EQ(zCheckCRC(*other, busy_, 4), 1) << "the running parse goes on";
    // Clears the hooks so that later pumps run nothing.
    platform::SetPumpHooks({});
    ASSERT_TRUE(nestedRan) << "the parse never let events run";
    EXPECT_FALSE(nestedPrepared);
    EXPECT_EQ(nestedEnd, DownloadFlow::End::Failed);
    // Exactly one message is shown: the error that names the busy parse.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(shown_[0].text, kParseBusyMsg);
    // Once it has ended, the download prepares as ever.
    flow_.Initialize();
    EXPECT_TRUE(flow_.Prepare(*info_, busy_, *store_, 4));
}

// With the set's file removed after the check, Prepare fails, the flow ends as Failed and sends
// nothing, and the last message names the file.
TEST_F(DownloadFlowTest, ASetThatCannotBeReadIsNotPrepared) {
    std::filesystem::remove(Folder("set/SDS.mot"));
    flow_.Initialize();
    EXPECT_FALSE(flow_.Prepare(*info_, busy_, *store_, 4));
    EXPECT_EQ(flow_.Ending(), DownloadFlow::End::Failed);
    EXPECT_FALSE(flow_.NextRequest(CNCT_SDS1, *store_));
    ASSERT_FALSE(shown_.empty());
    EXPECT_NE(shown_.back().text.find("SDS.mot"), std::string::npos) << shown_.back().text;
}

}  // namespace
