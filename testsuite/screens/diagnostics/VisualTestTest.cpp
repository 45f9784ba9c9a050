// The visual test screen: the time check and the stop-timer interval, start
// and stop requests to the unit that was started, the acknowledgements, a
// silent unit, and a stop that the link refuses.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "FakeHost.h"
#include "TestScreensUtil.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/UnitChoice.h"
#include "screens/diagnostics/FVisualTest.h"
#include "diagnostics/TestRequests.h"

using namespace ZOZ;
using namespace ZOZ::Communication;
using platform::ui::ScriptedDialogs;
using screentest::FakeHost;
using testscreens::Frame;

namespace {

// The data of every stop request, compared whole in each stop test. A start request is instead
// 0x80 followed by the hour, minute and second taken from the spin boxes.
const std::vector<uint8_t> kStop = {0x40, 0x00, 0x00, 0x00};
// The exact box text the screen shows when a request ends with RSP_NO_RESPONSE.
const QString kNoResponseBox =
    "Error: No response. Check communication cable and the equipment connected.";

// Members are built in declaration order, so the dialog recorder and the host exist before the
// screen that receives the host's address. They are also destroyed after that screen.
class VisualTestScreen : public ::testing::Test {
protected:
    QPushButton* Exec() { return screen.findChild<QPushButton*>("btn_Exec"); }
    QString Info() { return screen.findChild<QLabel*>("lblInfo")->text(); }
    // True only when both the unit choice and the time group accept input. The tests expect this
    // only while the screen is idle.
    bool GroupsEnabled() {
        return screen.grpbx_EM->isEnabled() &&
               screen.findChild<QGroupBox*>("grpbx_Rq_Time")->isEnabled();
    }
    void SetTime(int h, int m, int s) {
        screen.findChild<QSpinBox*>("nUD_Hour")->setValue(h);
        screen.findChild<QSpinBox*>("nUD_Minute")->setValue(m);
        screen.findChild<QSpinBox*>("nUD_Second")->setValue(s);
    }
    // The unit's acknowledgement of a start or a stop.
    void Ack(int32_t result = RSP_COMPLETE, uint8_t com = Diagnostics::kVisualAnswer) {
        // Delivers the answer for the unit held in the screen's CNCTVT, the unit the screen took
        // when it sent its request. The default arguments make it a completed acknowledgement with
        // the visual-test command.
        host.Deliver(PTN_VISUAL_TEST, result, Frame(0x37, com, {0x80}), screen.CNCTVT);
    }
    // The stop timer fires, as its owner's event loop would make it.
    void FireTimer() {
        // Checking isActive first makes the test fail if the screen never armed the timer, instead
        // of faking a timeout that the event loop would never produce.
        ASSERT_TRUE(screen.VTestTime->isActive());
        // invokeMethod emits timeout synchronously, so the timer's handler has run before the next
        // line, without waiting out an interval of several seconds.
        ASSERT_TRUE(QMetaObject::invokeMethod(screen.VTestTime, "timeout"));
    }
    // Idle -> START pressed for `unit` and 0:0:5 -> start acknowledged.
    void StartRunning(int32_t unit) {
        screen.grpbx_EM->SetUnit(unit);
        SetTime(0, 0, 5);
        Exec()->click();
        // Without this acknowledgement Flg_Start_Stop stays false, and the next press would repeat
        // the start rather than stop the test.
        Ack();
        ASSERT_TRUE(screen.Flg_Start_Stop);
    }

    ScriptedDialogs dialogs;
    FakeHost host;
    // The screen is built last because it is handed the host's address in its constructor.
    FVisualTest screen{&host};
};

TEST_F(VisualTestScreen, ControlsAsTheOperatorFindsThem) {
    EXPECT_EQ(screen.windowTitle(),
              "RX-9 Sign Portable Test Equipment - Visual Test Execute Screen -");
    EXPECT_EQ(screen.findChild<QLabel*>("Label1")->text(), "VISUAL TEST EXECUTE");
    EXPECT_EQ(screen.grpbx_EM->title(), "Connect Equipment");
    EXPECT_EQ(screen.grpbx_EM->Unit(), CNCT_IIS1);
    EXPECT_EQ(screen.findChild<QGroupBox*>("grpbx_Rq_Time")->title(), "Requesting Test Time");
    struct Field {
        const char* name;
        int max, initial;
    };
    for (const Field& f : {Field{"nUD_Hour", 99, 0}, Field{"nUD_Minute", 59, 0},
                           Field{"nUD_Second", 59, 10}}) {
        QSpinBox* box = screen.findChild<QSpinBox*>(f.name);
        ASSERT_NE(box, nullptr) << f.name;
        EXPECT_EQ(box->minimum(), 0) << f.name;
        EXPECT_EQ(box->maximum(), f.max) << f.name;
        EXPECT_EQ(box->value(), f.initial) << f.name;
    }
    EXPECT_EQ(Exec()->text(), "START");
    EXPECT_EQ(Info(), "");
}

TEST_F(VisualTestScreen, StartChecksTheTimeAndSetsTheStopTimer) {
    struct Case {
        int h, m, s;
        bool sent;
        int interval;
    };
    // The timer runs two seconds longer than the requested time, counted in milliseconds. For
    // example, 0:1:0 is 60 s, plus 2 gives 62000; 1:2:3 is 3723 s, plus 2 gives 3725000; 99:59:59
    // is 359999 s, plus 2 gives 360001000. A time of 0:0:0 is refused with an error box, and
    // nothing is sent.
    const Case cases[] = {
        {0, 0, 0, false, 0},        {0, 0, 1, true, 3000},       {0, 1, 0, true, 62000},
        {1, 2, 3, true, 3725000},   {99, 59, 59, true, 360001000},
    };
    for (const Case& c : cases) {
        // Each case builds its own recorder, host and screen, so the sent list, the timer and the
        // button start from nothing.
        ScriptedDialogs boxes;
        FakeHost h;
        FVisualTest s(&h);
        s.findChild<QSpinBox*>("nUD_Hour")->setValue(c.h);
        s.findChild<QSpinBox*>("nUD_Minute")->setValue(c.m);
        s.findChild<QSpinBox*>("nUD_Second")->setValue(c.s);
        s.grpbx_EM->SetUnit(CNCT_SDS2);
        s.findChild<QPushButton*>("btn_Exec")->click();
        const std::string what = std::to_string(c.h) + ":" + std::to_string(c.m) + ":" +
                                 std::to_string(c.s);
        if (!c.sent) {
            EXPECT_TRUE(h.sent.empty()) << what;
            EXPECT_EQ(boxes.MessageTexts(),
                      std::vector<QString>{
                          "Error: Requesting Test Time is setting up 1 seconds or more."})
                << what;
            EXPECT_EQ(boxes.Recorded()[0].kind, platform::MsgKind::Error);
            EXPECT_FALSE(s.VTestTime->isActive()) << what;
            EXPECT_EQ(s.findChild<QPushButton*>("btn_Exec")->text(), "START") << what;
            continue;
        }
        ASSERT_EQ(h.sent.size(), 1u) << what;
        EXPECT_EQ(h.sent[0].CNCT, CNCT_SDS2) << what;
        EXPECT_EQ(h.sent[0].command_ptn, PTN_VISUAL_TEST) << what;
        // Start requests go out with priority 2 to the unit chosen at the press.
        EXPECT_EQ(h.sent[0].iPriority, 2) << what;
        EXPECT_EQ(h.sent[0].data, (std::vector<uint8_t>{0x80, uint8_t(c.h), uint8_t(c.m),
                                                         uint8_t(c.s)}))
            << what;
        EXPECT_EQ(s.ReqTime, c.interval) << what;
        EXPECT_EQ(s.VTestTime->interval(), c.interval) << what;
        // Single shot: the timer ends the test once and is not repeated.
        EXPECT_TRUE(s.VTestTime->isActive() && s.VTestTime->isSingleShot()) << what;
        EXPECT_EQ(s.findChild<QPushButton*>("btn_Exec")->text(), "STOP") << what;
        EXPECT_EQ(s.findChild<QLabel*>("lblInfo")->text(), "Connecting...") << what;
        // The unit choice is locked while the request is out, so the unit cannot change under it.
        EXPECT_FALSE(s.grpbx_EM->isEnabled()) << what;
        EXPECT_EQ(boxes.Count(), 0u) << what;
    }
}

TEST_F(VisualTestScreen, StopGoesToTheUnitThatWasStartedByButtonOrTimer) {
    for (bool byTimer : {false, true}) {
        FakeHost h;
        FVisualTest s(&h);
        s.grpbx_EM->SetUnit(CNCT_SDS1);
        s.findChild<QSpinBox*>("nUD_Second")->setValue(1);
        s.findChild<QPushButton*>("btn_Exec")->click();
        // The start's acknowledgement from the started unit marks the test running and shows the
        // executed text.
        h.Deliver(PTN_VISUAL_TEST, RSP_COMPLETE, Frame(0x33, 0x14, {0x80}), CNCT_SDS1);
        EXPECT_EQ(s.findChild<QLabel*>("lblInfo")->text(), "Visual test executed.");
        // The choice changes while the test runs; the stop must not follow it.
        s.grpbx_EM->SetUnit(CNCT_EDS);
        // Changing a time field as well shows that the stop ignores the spin boxes.
        s.findChild<QSpinBox*>("nUD_Minute")->setValue(7);
        if (byTimer) {
            ASSERT_TRUE(s.VTestTime->isActive());
            ASSERT_TRUE(QMetaObject::invokeMethod(s.VTestTime, "timeout"));
        } else {
            s.findChild<QPushButton*>("btn_Exec")->click();
        }
        ASSERT_EQ(h.sent.size(), 2u) << byTimer;
        // The stop follows the unit saved at the start, not the choice made since.
        EXPECT_EQ(h.sent[1].CNCT, CNCT_SDS1) << byTimer;
        EXPECT_EQ(h.sent[1].data, kStop) << byTimer;
        EXPECT_EQ(s.findChild<QPushButton*>("btn_Exec")->text(), "START") << byTimer;
        EXPECT_FALSE(s.VTestTime->isActive()) << byTimer;
        EXPECT_EQ(s.findChild<QLabel*>("lblInfo")->text(), "") << byTimer;
        EXPECT_TRUE(s.grpbx_EM->isEnabled()) << byTimer;
        EXPECT_TRUE(s.Flg_Start_Stop) << "until the unit acknowledges the stop";

        // An acknowledgement carrying 0x40 answers the stop and clears the flag.
        h.Deliver(PTN_VISUAL_TEST, RSP_COMPLETE, Frame(0x33, 0x14, {0x40}), CNCT_SDS1);
        EXPECT_FALSE(s.Flg_Start_Stop) << byTimer;
        EXPECT_EQ(s.findChild<QLabel*>("lblInfo")->text(), "")
            << "a stop's acknowledgement is no test executed";
    }
}

TEST_F(VisualTestScreen, OnlyAnAcknowledgedStartShowsTheTestExecuted) {
    struct Case {
        const char* name;
        int32_t result;
        std::vector<uint8_t> frame;
        bool running;
    };
    // Only a completed or partial answer that carries the expected command marks the test running.
    // Any other command, an unexpected result, an interface failure, or a frame that ends before
    // the command leaves the screen waiting with STOP shown.
    const Case cases[] = {
        {"complete 0x14", RSP_COMPLETE, Frame(0x31, 0x14, {0x80}), true},
        {"partial 0x14", RSP_PARTIAL, Frame(0x31, 0x14, {0x80}), true},
        {"another command", RSP_COMPLETE, Frame(0x31, 0x16, {0x80}), false},
        {"unexpected result", RSP_UNEXPECTED, Frame(0x31, 0x14, {0x80}), false},
        {"interface failure", RSP_COMM_ERROR, {}, false},
        {"frame cut before COM", RSP_COMPLETE, {0x02, 0x00, 0x02, 0x80, 0x80, 0x01, 0x1F, 0x31},
         false},
    };
    for (const Case& c : cases) {
        ScriptedDialogs boxes;
        FakeHost h;
        FVisualTest s(&h);
        // No unit is set, so the screen uses its initial choice, CNCT_IIS1, which is the unit the
        // answers are delivered for.
        s.findChild<QPushButton*>("btn_Exec")->click();
        h.Deliver(PTN_VISUAL_TEST, c.result, c.frame, CNCT_IIS1);
        EXPECT_EQ(s.Flg_Start_Stop, c.running) << c.name;
        EXPECT_EQ(s.findChild<QLabel*>("lblInfo")->text(),
                  c.running ? "Visual test executed." : "Connecting...")
            << c.name;
        EXPECT_EQ(s.findChild<QPushButton*>("btn_Exec")->text(), "STOP") << c.name;
    }
}

TEST_F(VisualTestScreen, ASilentUnitGivesTheNoResponseBoxAndStartAgain) {
    Exec()->click();
    // A silent unit returns the whole screen to idle, unlike a wrong answer, which leaves it
    // waiting.
    host.Deliver(PTN_VISUAL_TEST, RSP_NO_RESPONSE);
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<QString>{kNoResponseBox});
    EXPECT_EQ(Exec()->text(), "START");
    EXPECT_FALSE(screen.VTestTime->isActive());
    EXPECT_EQ(Info(), "");
    EXPECT_TRUE(GroupsEnabled());
    EXPECT_FALSE(screen.Flg_Start_Stop);
    // The next press starts again.
    Exec()->click();
    ASSERT_EQ(host.sent.size(), 2u);
    // The first byte is 0x80, so the second press is a fresh start, not a stop.
    EXPECT_EQ(host.sent[1].data[0], 0x80);
}

TEST_F(VisualTestScreen, PressingStopBeforeTheAcknowledgementSendsTheStartAgain) {
    SetTime(0, 2, 0);
    Exec()->click();
    // The start has not been acknowledged, so Flg_Start_Stop is still false and this press sends
    // the start again with the same time instead of a stop.
    Exec()->click();
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].data, (std::vector<uint8_t>{0x80, 0, 2, 0}));
    EXPECT_EQ(Exec()->text(), "STOP");
}

TEST_F(VisualTestScreen, ARefusedStartIsRetriedByTheTimerWithoutABox) {
    host.acceptRequests = false;
    // The link refuses the start, yet the screen shows STOP and arms the timer as if the request
    // had gone out.
    Exec()->click();
    EXPECT_EQ(Exec()->text(), "STOP");
    EXPECT_TRUE(screen.VTestTime->isActive());
    host.acceptRequests = true;
    // When the timer fires with the flag still false, it sends a start request again (first byte
    // 0x80) and the button returns to START, with no box at any point.
    FireTimer();
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].data[0], 0x80);
    EXPECT_EQ(Exec()->text(), "START");
    EXPECT_EQ(dialogs.Count(), 0u);
}

TEST_F(VisualTestScreen, AStopTheLinkRefusesIsReportedAndStopStaysAtHand) {
    for (bool byTimer : {false, true}) {
        ScriptedDialogs boxes;
        FakeHost h;
        FVisualTest s(&h);
        s.grpbx_EM->SetUnit(CNCT_IIS2);
        s.findChild<QPushButton*>("btn_Exec")->click();
        h.Deliver(PTN_VISUAL_TEST, RSP_COMPLETE, Frame(0x32, 0x14, {0x80}), CNCT_IIS2);
        // From here the link refuses requests, so the stop below is refused.
        h.acceptRequests = false;
        if (byTimer)
            ASSERT_TRUE(QMetaObject::invokeMethod(s.VTestTime, "timeout"));
        else
            s.findChild<QPushButton*>("btn_Exec")->click();
        ASSERT_EQ(h.sent.size(), 2u);
        EXPECT_EQ(h.sent[1].data, kStop);
        std::vector<ScriptedDialogs::Shown> shown = boxes.Recorded();
        ASSERT_EQ(shown.size(), 1u) << byTimer;
        EXPECT_EQ(shown[0].kind, platform::MsgKind::Error);
        // The refused stop gets its own error box. The screen stays in its running state, and the
        // flag remains true, so the next press tries the stop again.
        EXPECT_EQ(shown[0].text, Diagnostics::kVisualStopRefusedMsg);
        EXPECT_EQ(s.findChild<QPushButton*>("btn_Exec")->text(), "STOP") << byTimer;
        EXPECT_FALSE(s.grpbx_EM->isEnabled()) << byTimer;
        EXPECT_TRUE(s.Flg_Start_Stop);

        // Pressing STOP again stops the unit.
        h.acceptRequests = true;
        s.findChild<QPushButton*>("btn_Exec")->click();
        ASSERT_EQ(h.sent.size(), 3u);
        // The retried stop still goes to the unit that was started.
        EXPECT_EQ(h.sent[2].CNCT, CNCT_IIS2);
        EXPECT_EQ(h.sent[2].data, kStop);
        EXPECT_EQ(s.findChild<QPushButton*>("btn_Exec")->text(), "START");
        EXPECT_EQ(boxes.Count(), 1u);
    }
}

// A second press while the stop is on its way (a double click on STOP, or
// START just after the timer's stop) is no new stop and no error: the link
// would refuse it. The button waits for the stop's answer; once the unit has
// acknowledged it, START starts a new test.
TEST_F(VisualTestScreen, ASecondPressWhileTheStopIsUnderWayIsNoErrorAndStartStaysTrue) {
    for (bool byTimer : {false, true}) {
        SCOPED_TRACE(byTimer ? "stopped by the timer" : "stopped by STOP");
        ScriptedDialogs boxes;
        FakeHost h;
        FVisualTest s(&h);
        auto* exec = s.findChild<QPushButton*>("btn_Exec");
        s.grpbx_EM->SetUnit(CNCT_SDS2);
        exec->click();
        h.Deliver(PTN_VISUAL_TEST, RSP_COMPLETE, Frame(0x34, 0x14, {0x80}), CNCT_SDS2);
        ASSERT_TRUE(s.Flg_Start_Stop);
        if (byTimer)
            ASSERT_TRUE(QMetaObject::invokeMethod(s.VTestTime, "timeout"));
        else
            exec->click();
        ASSERT_EQ(h.sent.size(), 2u);
        EXPECT_EQ(h.sent[1].data, kStop);
        EXPECT_EQ(exec->text(), "START");
        // Disabling the button keeps a later press from sending a second stop, which the busy link
        // would refuse.
        EXPECT_FALSE(exec->isEnabled()) << "waiting for the stop's answer";

        // The link is busy with the stop and would refuse anything more.
        h.acceptRequests = false;
        // A disabled QPushButton ignores click(), so the slot is called directly. This covers a
        // second click that arrived before the button was disabled.
        s.btn_Exec_Click();  // the second click of a double click
        // The slot sends nothing while the stop awaits its answer, so the refusing link produces
        // no box.
        EXPECT_EQ(h.sent.size(), 2u) << "no second stop";
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(exec->text(), "START");

        h.acceptRequests = true;
        h.Deliver(PTN_VISUAL_TEST, RSP_COMPLETE, Frame(0x34, 0x14, {0x40}), CNCT_SDS2);
        EXPECT_FALSE(s.Flg_Start_Stop);
        // The stop's acknowledgement clears the flag and enables the button again, so the next
        // press is a start.
        EXPECT_TRUE(exec->isEnabled());
        EXPECT_EQ(exec->text(), "START");
        exec->click();
        ASSERT_EQ(h.sent.size(), 3u);
        EXPECT_EQ(h.sent[2].data[0], 0x80) << "START starts";
        EXPECT_EQ(exec->text(), "STOP");
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST_F(VisualTestScreen, ComingBackKeepsARunningTestAndForgetsAnUnfinishedOne) {
    StartRunning(CNCT_EDS);
    // Show, hide and show again is the operator leaving the screen and coming back while the test
    // runs.
    screen.show();
    screen.hide();
    screen.show();
    EXPECT_TRUE(screen.Flg_Start_Stop) << "STOP must still stop the test";
    EXPECT_TRUE(screen.VTestTime->isActive());
    Exec()->click();
    EXPECT_EQ(host.sent.back().data, kStop);

    // A stop that got no answer leaves the flag set; coming back clears it,
    // so START starts.
    host.Deliver(PTN_VISUAL_TEST, RSP_NO_RESPONSE);
    // A stop with no answer leaves the flag set. Here the return below clears it, so the next
    // press starts a test instead of stopping one.
    EXPECT_TRUE(screen.Flg_Start_Stop);
    screen.hide();
    screen.show();
    EXPECT_FALSE(screen.Flg_Start_Stop);
    Exec()->click();
    EXPECT_EQ(host.sent.back().data[0], 0x80);
}

}  // namespace
