// The pattern test screen: the text as Windows-1252 bytes, the blank and
// the too-long text, the completion box and the controls around a request.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "FakeHost.h"
#include "TestScreensUtil.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/UnitChoice.h"
#include "screens/diagnostics/FPatternTest.h"
#include "diagnostics/TestRequests.h"

using namespace ZOZ;
using namespace ZOZ::Communication;
using platform::ui::ScriptedDialogs;
using screentest::FakeHost;
using testscreens::Frame;

namespace {

// Fixture with one screen on a fake host. The dialogs member records any message box instead of
// showing it.
class PatternTestScreen : public ::testing::Test {
protected:
    QLineEdit* Text() { return screen.findChild<QLineEdit*>("txt_Rq_TXT"); }
    QPushButton* Exec() { return screen.findChild<QPushButton*>("btn_Exec"); }
    // True only when the unit group, the text group and the send button are all enabled. Disabled
    // needs all three disabled, so a mixed state satisfies neither.
    bool Enabled() {
        return screen.grpbx_EM->isEnabled() &&
               screen.findChild<QGroupBox*>("grpbx_Rq_Time")->isEnabled() && Exec()->isEnabled();
    }
    bool Disabled() {
        return !screen.grpbx_EM->isEnabled() &&
               !screen.findChild<QGroupBox*>("grpbx_Rq_Time")->isEnabled() && !Exec()->isEnabled();
    }

    ScriptedDialogs dialogs;
    FakeHost host;
    FPatternTest screen{&host};
};

TEST_F(PatternTestScreen, ControlsAsTheOperatorFindsThem) {
    EXPECT_EQ(screen.windowTitle(),
              "RX-9 Sign Portable Test Equipment - Pattern Test Execute Screen -");
    EXPECT_EQ(screen.findChild<QLabel*>("Label1")->text(), "PATTERN TEST EXECUTE");
    EXPECT_EQ(screen.findChild<QGroupBox*>("grpbx_Rq_Time")->title(), "Requesting Test String");
    // The label states the byte limit that the send check enforces.
    EXPECT_EQ(screen.findChild<QLabel*>("label2")->text(), "(Max: 217 Bytes)");
    EXPECT_EQ(Exec()->text(), "SEND MESSAGE");
    EXPECT_EQ(Text()->text(), "");
    EXPECT_EQ(screen.grpbx_EM->Unit(), CNCT_IIS1);
}

// Each case gets its own host and screen, with SDS2 chosen. The 217 limit counts Windows-1252
// bytes after conversion. 217 'é' pass as 217 bytes of 0xE9 although they take 434 in UTF-8, while
// 218 of either kind are refused and nothing is sent. A character with no Windows-1252 byte goes
// out as '?' rather than being refused.
TEST_F(PatternTestScreen, TheTextGoesAsWindows1252BytesOrIsRefusedWhole) {
    struct Case {
        const char* name;
        QString text;
        const char* box;  // nullptr: sent
        std::vector<uint8_t> data;
    };
    const QString e217(217, QChar(0xE9));  // é
    const Case cases[] = {
        {"blank", "", Diagnostics::kPatternBlankMsg, {}},
        {"one space", " ", nullptr, {0x20}},
        {"217 single-byte characters", QString(217, 'A'), nullptr, std::vector<uint8_t>(217, 'A')},
        {"218 characters", QString(218, 'A'), Diagnostics::kPatternTooLongMsg, {}},
        {"accents and the euro sign", QString::fromUtf8("Zürich €5"), nullptr,
         {0x5A, 0xFC, 0x72, 0x69, 0x63, 0x68, 0x20, 0x80, 0x35}},
        // 434 bytes in UTF-8, 217 once converted: the limit counts what is sent.
        {"217 accented characters", e217, nullptr, std::vector<uint8_t>(217, 0xE9)},
        {"218 accented characters", e217 + QChar(0xE9), Diagnostics::kPatternTooLongMsg, {}},
        {"no Windows-1252 byte", QString::fromUtf8("Ω"), nullptr, {'?'}},
    };
    for (const Case& c : cases) {
        ScriptedDialogs boxes;
        FakeHost h;
        FPatternTest s(&h);
        s.grpbx_EM->SetUnit(CNCT_SDS2);
        s.findChild<QLineEdit*>("txt_Rq_TXT")->setText(c.text);
        s.findChild<QPushButton*>("btn_Exec")->click();
        // Neither sending nor refusing changes the typed text.
        EXPECT_EQ(s.findChild<QLineEdit*>("txt_Rq_TXT")->text(), c.text)
            << c.name << ": the text stays as typed";
        // A refused text opens one error box prefixed "Error: ", sends nothing and leaves SEND
        // enabled for another try.
        if (c.box) {
            EXPECT_TRUE(h.sent.empty()) << c.name;
            EXPECT_EQ(boxes.MessageTexts(), std::vector<QString>{QString("Error: ") + c.box})
                << c.name;
            EXPECT_TRUE(s.findChild<QPushButton*>("btn_Exec")->isEnabled()) << c.name;
            continue;
        }
        EXPECT_EQ(boxes.Count(), 0u) << c.name;
        ASSERT_EQ(h.sent.size(), 1u) << c.name;
        EXPECT_EQ(h.sent[0].CNCT, CNCT_SDS2) << c.name;
        EXPECT_EQ(h.sent[0].command_ptn, PTN_PATTERN_TEST) << c.name;
        EXPECT_EQ(h.sent[0].iPriority, 2) << c.name;
        EXPECT_EQ(h.sent[0].data, c.data) << c.name;
        // LengthPT and CNCTPT keep the byte count and unit of the request just sent. For example,
        // "Zürich €5" gives 9 bytes to CNCT_SDS2.
        EXPECT_EQ(s.LengthPT, int32_t(c.data.size())) << c.name;
        EXPECT_EQ(s.CNCTPT, CNCT_SDS2) << c.name;
    }
}

TEST_F(PatternTestScreen, TheBoxDoesNotCutALongTextSilently) {
    // Pasted in one piece: the box keeps it all, and SEND refuses it.
    Text()->insert(QString(300, 'B'));
    // insert keeps all 300 characters, so the box does not cap the text at 217. The limit applies
    // only when SEND is pressed.
    EXPECT_EQ(Text()->text().size(), 300);
}

// Only an answer whose COM byte is 0x16, with a complete or partial result, reports completion.
// Another COM, an unexpected result or a frame ending before COM report nothing, and no response
// gives the cable error. In every case, box or not, the three controls are enabled again.
TEST_F(PatternTestScreen, OnlyAnAnswer0x16IsReportedCompletedAndAnyResultEnablesAgain) {
    struct Case {
        const char* name;
        int32_t result;
        std::vector<uint8_t> frame;
        std::vector<QString> boxes;
    };
    const QString done = "Information: Send message was completed.";
    const Case cases[] = {
        {"complete 0x16", RSP_COMPLETE, Frame(0x34, 0x16, {0x00}), {done}},
        {"partial 0x16", RSP_PARTIAL, Frame(0x34, 0x16, {0x00}), {done}},
        {"another command", RSP_COMPLETE, Frame(0x34, 0x14, {0x00}), {}},
        {"unexpected result", RSP_UNEXPECTED, Frame(0x34, 0x16, {0x00}), {}},
        {"frame cut before COM", RSP_COMPLETE, {0x02, 0x00, 0x02, 0x80, 0x80, 0x01, 0x1F, 0x34},
         {}},
        {"silent unit",
         RSP_NO_RESPONSE,
         {},
         {"Error: No response. Check communication cable and the equipment connected."}},
    };
    for (const Case& c : cases) {
        ScriptedDialogs boxes;
        FakeHost h;
        FPatternTest s(&h);
        s.findChild<QLineEdit*>("txt_Rq_TXT")->setText("HELLO");
        s.findChild<QPushButton*>("btn_Exec")->click();
        // The click disables the controls until an answer is delivered.
        ASSERT_FALSE(s.findChild<QPushButton*>("btn_Exec")->isEnabled()) << c.name;
        ASSERT_FALSE(s.grpbx_EM->isEnabled()) << c.name;
        h.Deliver(PTN_PATTERN_TEST, c.result, c.frame, CNCT_SDS2);
        EXPECT_EQ(boxes.MessageTexts(), c.boxes) << c.name;
        if (!c.boxes.empty() && c.boxes[0] == done) {
            // The completion box must be of the Information kind, not an error.
            EXPECT_EQ(boxes.Recorded()[0].kind, platform::MsgKind::Information);
        }
        EXPECT_TRUE(s.findChild<QPushButton*>("btn_Exec")->isEnabled()) << c.name;
        EXPECT_TRUE(s.grpbx_EM->isEnabled()) << c.name;
        EXPECT_TRUE(s.findChild<QGroupBox*>("grpbx_Rq_Time")->isEnabled()) << c.name;
    }
}

// A refused request still disables the controls while the send call runs, which onSend captures.
// The refusal then enables them again without any box.
TEST_F(PatternTestScreen, ARefusedRequestEnablesTheControlsWithoutABox) {
    host.acceptRequests = false;
    bool disabledWhileSending = false;
    host.onSend = [&](const screentest::SentRequest&) { disabledWhileSending = Disabled(); };
    Text()->setText("X");
    Exec()->click();
    EXPECT_TRUE(disabledWhileSending);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_TRUE(Enabled());
    EXPECT_EQ(dialogs.Count(), 0u);
}

}  // namespace
