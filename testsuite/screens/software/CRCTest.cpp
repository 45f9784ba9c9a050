// CRC verification: the three on-PC fields for each kind, a set that cannot
// be parsed, the on-board request's selector and what the unit's answer shows.

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "SoftScreenTest.h"
#include "platform/Pump.h"
#include "link/ComDefs.h"
#include "screens/software/FCRC.h"
#include "software/CrcText.h"

namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;
using namespace softscreentest;

// FCRC gets the fake host, which records sent requests and delivers answers through Deliver; this
// is how the on-board tests drive it.
class CRCTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        screen = std::make_unique<FCRC>(&host);
    }
    void TearDown() override {
        screen.reset();
        ScreenFixture::TearDown();
    }
    // Clicks the unit's radio, whose name is built from zUnitName, and then the CRC type radio.
    void Choose(int32_t unit, const char* type) {
        Find(screen.get(), QString("rdo_%1").arg(zUnitName(unit)).toLatin1().constData())->click();
        Find(screen.get(), type)->click();
    }
    void Open(const std::string& folder) {
        dialogs.QueueFolder(QString::fromStdString(folder));
        Find(screen.get(), "btnOpen")->click();
    }
    QString Field(const char* name) { return Text(screen.get(), name); }
    // True only while all four controls are enabled; the on-board tests use it to see the screen
    // locked during a request.
    bool Enabled() {
        for (const char* name : {"grpbx_EM", "grpbx_CRCType", "btnExec", "btnOpen"})
            if (!screen->findChild<QWidget*>(name)->isEnabled()) return false;
        return true;
    }
    QWidget* Panel() { return screen->findChild<QWidget*>("Pnl_Progress"); }

    std::unique_ptr<FCRC> screen;
};

TEST_F(CRCTest, OnPcShowsImageSizeCrcLengthOfTheKindAndTheCrc) {
    const struct {
        int32_t unit;
        const char* type;
        int FilePtn;
        const char* crcLength;
    } cases[] = {
        {CNCT_IIS1, "rdo_App", 1, "163840 Bytes"}, {CNCT_SDS1, "rdo_Boot", 2, "131072 Bytes"},
        {CNCT_IIS2, "rdo_Data", 3, "131072 Bytes"}, {CNCT_SDS2, "rdo_Data", 4, "131072 Bytes"},
        {CNCT_EDS, "rdo_Data", 5, "131072 Bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FilePtn);
        // Every set reports 2097152 bytes (2 × 1024 × 1024). The CRC length is 163840 bytes for
        // the application and 131072 bytes for the other kinds.
        const std::string set = WriteSet("set" + std::to_string(c.FilePtn), c.FilePtn, 500,
                                         static_cast<uint32_t>(c.FilePtn));
        Choose(c.unit, c.type);
        Open(set);
        EXPECT_EQ(screen->FilePtn, c.FilePtn);
        EXPECT_EQ(Field("txbFileName").toStdString(), set);
        EXPECT_EQ(Field("txbLength"), "2097152 Bytes");
        EXPECT_EQ(Field("txbCrcLength"), c.crcLength);
        // The shown CRC must equal the text zCrcResultText makes from SetCrc, worked out over the
        // same set.
        EXPECT_EQ(Field("txbCrcResult").toStdString(), zCrcResultText(SetCrc(set, c.FilePtn)));
        EXPECT_TRUE(Enabled());
    }
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<QString>{});
}

TEST_F(CRCTest, ASetThatCannotBeParsedShowsNoCrcAndSaysSo) {
    const std::string good = WriteSet("good", 4);
    Choose(CNCT_SDS1, "rdo_Data");
    Open(good);
    ASSERT_FALSE(Field("txbCrcResult").isEmpty());
    // S2 records at this address make a set the screen cannot read.
    Write("bad/SDS.mot", SRecords('2', 0x1F0000, softtest::RandomBytes(64, 3)));
    dialogs.Clear();
    Open(Path("bad"));
    EXPECT_EQ(Field("txbFileName").toStdString(), Path("bad"));
    // The folder name is shown, but both lengths return to 0 Bytes.
    EXPECT_EQ(Field("txbLength"), "0 Bytes");
    EXPECT_EQ(Field("txbCrcLength"), "0 Bytes");
    EXPECT_TRUE(Field("txbCrcResult").isEmpty()) << "not the previous set's CRC";
    ASSERT_FALSE(dialogs.MessageTexts().empty());
    EXPECT_EQ(dialogs.MessageTexts().back(),
              "Error: The CRC cannot be calculated: the software in this folder cannot be read.");
    EXPECT_TRUE(Enabled());
}

// "Open" while another screen reads a set (its parse lets events run): the
// message says so, not that this set cannot be read, and the fields stay.
TEST_F(CRCTest, OpenDuringAnotherParseSaysSoAndChangesNothing) {
    // The large set makes the other screen's parse long enough to let events run while it works.
    const std::string big = WriteSet("big", 4, 0x40000);
    const std::string small = WriteSet("small", 4);
    FCRC other(&host);
    Find(&other, "rdo_SDS1")->click();
    Find(&other, "rdo_Data")->click();
    dialogs.QueueFolder(QString::fromStdString(big));
    bool nestedRan = false;
    // The hook runs on the first event pump inside the other screen's parse. nestedRan stops the
    // nested Open from running again if it pumps events itself.
    platform::SetPumpHooks({[&] {
                                if (nestedRan) return;
                                nestedRan = true;
                                Choose(CNCT_SDS1, "rdo_Data");
                                Open(small);
                            },
                            nullptr});
    Find(&other, "btnOpen")->click();
    // The hooks are cleared at once, so later pumps and later tests run without the nested Open.
    platform::SetPumpHooks({});
    ASSERT_TRUE(nestedRan) << "the parse never let events run";
    // The busy message, prefixed with "Error: ", is the only box, and this screen's fields stay
    // empty.
    EXPECT_EQ(dialogs.MessageTexts(),
              std::vector<QString>{QString("Error: ") + kParseBusyMsg});
    EXPECT_EQ(Field("txbFileName"), "");
    EXPECT_EQ(Field("txbCrcResult"), "");
    EXPECT_TRUE(Enabled());
    EXPECT_EQ(Text(&other, "txbFileName").toStdString(), big) << "the running parse goes on";
    EXPECT_NE(Text(&other, "txbCrcResult"), "");
}

TEST_F(CRCTest, OnPcWithAMissingFileOrNoFolderChangesNothing) {
    Choose(CNCT_EDS, "rdo_Data");
    // An SDS set holds no EDS.mot, so a single warning is the only box.
    Open(WriteSet("sds", 4));  // no EDS.mot there
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u) << dialogs.MessageTexts().back().toStdString();
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("Warning: Could not open [ "));
    // An empty queued folder stands for a cancelled dialog, and the fields stay at their defaults.
    Open("");  // cancelled
    EXPECT_TRUE(Field("txbFileName").isEmpty());
    EXPECT_EQ(Field("txbLength"), "0 Bytes");
    EXPECT_EQ(Field("txbCrcLength"), "0 Bytes");
}

TEST_F(CRCTest, OnBoardAsksWithTheSelectorOfTheUnitAndType) {
    const struct {
        const char* type;
        uint8_t iis, sds, eds;
    } cases[] = {{"rdo_App", 0x01, 0x01, 0x01}, {"rdo_Boot", 0x20, 0x20, 0x20},
                 {"rdo_Data", 0x80, 0x60, 0x40}};
    for (const auto& c : cases)
        for (const auto& [unit, selector] :
             {std::pair{CNCT_IIS1, c.iis}, std::pair{CNCT_IIS2, c.iis}, std::pair{CNCT_SDS1, c.sds},
              std::pair{CNCT_SDS2, c.sds}, std::pair{CNCT_EDS, c.eds}}) {
            SCOPED_TRACE(std::string(c.type) + " " + zUnitName(unit));
            host.sent.clear();
            Choose(unit, c.type);
            Find(screen.get(), "btnExec")->click();
            // Each click sends exactly one request to the chosen unit, with priority 2 and the
            // one-byte selector as data. The screen stays locked with the progress panel shown
            // until the answer arrives.
            ASSERT_EQ(host.sent.size(), 1u);
            EXPECT_EQ(host.sent[0].CNCT, unit);
            EXPECT_EQ(host.sent[0].command_ptn, PTN_CRC_CHECK);
            EXPECT_EQ(host.sent[0].iPriority, 2);
            EXPECT_EQ(host.sent[0].data, std::vector<uint8_t>{selector});
            EXPECT_FALSE(Enabled());
            EXPECT_FALSE(Panel()->isHidden());
            // The answer echoes the selector, then two zero bytes, then the CRC characters, so
            // "123A" is what the board field shows.
            host.Deliver(PTN_CRC_CHECK, RSP_COMPLETE, Answer(0x08, {selector, 0, 0, '1', '2', '3', 'A'}));
            EXPECT_EQ(Field("txbBoardCrcResult"), "123A");
            EXPECT_TRUE(Enabled());
            EXPECT_TRUE(Panel()->isHidden());
        }
}

TEST_F(CRCTest, OnlyAReceivedCrcAnswerFillsTheBoardResult) {
    const std::vector<uint8_t> crc = Answer(0x08, {0x01, 0, 0, 'B', 'E', 'E', 'F'});
    const struct {
        const char* name;
        int32_t result;
        std::vector<uint8_t> frame;
        QString shown;
        std::vector<QString> boxes;
    } cases[] = {
        {"complete", RSP_COMPLETE, crc, "BEEF", {}},
        {"partial", RSP_PARTIAL, crc, "BEEF", {}},
        // A no-response report carries the last frame received: an earlier answer.
        {"no response with an earlier frame", RSP_NO_RESPONSE, crc, "",
         {"Error: No response. Check communication cable and the equipment connected."}},
        {"interface failure", RSP_COMM_ERROR, crc, "", {"Error: Could not open network interface."}},
        {"unexpected result", RSP_UNEXPECTED, crc, "", {}},
        {"another command", RSP_COMPLETE, Answer(0x06, {0x01, 0, 0, 'B', 'E', 'E', 'F'}), "", {}},
        {"too short", RSP_COMPLETE, Answer(0x08, {0x01, 0, 0, 'B'}), "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        Find(screen.get(), "btnExec")->click();
        host.Deliver(PTN_CRC_CHECK, c.result, c.frame);
        EXPECT_EQ(Field("txbBoardCrcResult"), c.shown);
        EXPECT_EQ(dialogs.MessageTexts(), c.boxes);
        EXPECT_TRUE(Enabled());
        EXPECT_TRUE(Panel()->isHidden());
    }
}

TEST_F(CRCTest, WaitingBarStopsAtNinetyNineAndARefusalLeavesTheScreenUsable) {
    Find(screen.get(), "btnExec")->click();
    auto* bar = screen->findChild<QProgressBar*>("Prg_Verifi");
    EXPECT_EQ(bar->value(), 0);
    // A hundred ticks without an answer stop the bar at 99; only the answer takes it to 100.
    for (int i = 0; i < 100; ++i)
        screen->timer1s_Tick();
    EXPECT_EQ(bar->value(), 99);
    host.Deliver(PTN_CRC_CHECK, RSP_NO_RESPONSE);
    EXPECT_EQ(bar->value(), 100);

    // When the host refuses the request, the click must leave the controls enabled and the panel
    // hidden.
    host.acceptRequests = false;
    Find(screen.get(), "btnExec")->click();
    EXPECT_TRUE(Enabled());
    EXPECT_TRUE(Panel()->isHidden());
}

TEST_F(CRCTest, ShowsTheControlsAndTextsOfTheScreen) {
    EXPECT_EQ(screen->windowTitle(),
              "RX-9 Sign Portable Test Equipment - CRC Verification Screen -");
    const std::pair<const char*, const char*> texts[] = {
        {"Label1", "CRC Verification"},
        {"Label6", "Select Equipment and click Open button to select a folder"},
        {"Label3", "CRC Verification (On PC)"},
        {"Label2", "File Name"},
        {"Label4", "Length"},
        {"Label7", "CRC Length"},
        {"Label8", "CRC Result"},
        {"label14", "CRC Verification (On Board)"},
        {"label16", "CRC Result"},
        {"label17", "CRC(On Board) is Under Verification."},
        {"txbFileName", ""},
        {"txbLength", "0 Bytes"},
        {"txbCrcLength", "0 Bytes"},
        {"txbCrcResult", ""},
        {"txbBoardCrcResult", ""}};
    for (const auto& [name, text] : texts)
        EXPECT_EQ(Text(screen.get(), name), text) << name;
    EXPECT_EQ(Find<QGroupBox>(screen.get(), "grpbx_CRCType")->title(), "CRC Information Type");
    // Unlike the add screen, this screen starts with Boot as its CRC type.
    EXPECT_TRUE(Find(screen.get(), "rdo_Boot")->isChecked());
    EXPECT_EQ(Find(screen.get(), "btnOpen")->text(), "Open");
    EXPECT_EQ(Find(screen.get(), "btnExec")->text(), "Get CRC Info.");
    EXPECT_TRUE(Panel()->isHidden());
}

}  // namespace
