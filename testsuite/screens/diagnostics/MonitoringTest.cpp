// The Unit-ID screen: its five rows, the I/O-status request it gives the
// poll, the row and text of each answer, and the empty rows after an
// interface failure.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "FakeHost.h"
#include "TestScreensUtil.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/diagnostics/FMonitoring.h"

using namespace ZOZ;
using namespace ZOZ::Communication;
using platform::ui::ScriptedDialogs;
using screentest::FakeHost;
using testscreens::Frame;

namespace {

// Row captions in row order: IIS-1, IIS-2, SDS-1, SDS-2 and EDS are rows 0 to 4.
const char* const kItems[5] = {"Unit-ID of IIS-1 is...", "Unit-ID of IIS-2 is...",
                               "Unit-ID of SDS-1 is...", "Unit-ID of SDS-2 is...",
                               "Unit-ID of EDS is..."};

// Reads the status column of all five rows through the screen's own accessor.
std::vector<QString> Statuses(const FMonitoring& screen) {
    std::vector<QString> out;
    for (int row = 0; row < 5; ++row)
        out.push_back(screen.Status(row));
    return out;
}

// The poll asks `asked`; the answer comes back with `em` and `identity`.
void Poll(FakeHost& host, int32_t asked, int32_t result, uint8_t em, uint8_t identity) {
    // ioStatusSender is the request callback the screen gives the host. Calling it plays the part
    // of one poll tick asking `asked`.
    ASSERT_TRUE(host.ioStatusSender) << "the screen gives the poll its request";
    host.ioStatusSender(asked);
    std::vector<uint8_t> frame;
    // Only a complete result carries an answer frame, and its first data byte is the identity. Any
    // other result is delivered with no data.
    if (result == RSP_COMPLETE) frame = Frame(em, 0x18, {identity, 0x00, 0x00, 0x00});
    host.Deliver(PTN_IO_STATUS, result, frame, asked);
}

TEST(Monitoring, FiveRowsInUnitOrderWithEmptyStatuses) {
    FakeHost host;
    FMonitoring screen(&host);
    EXPECT_EQ(screen.windowTitle(), "RX-9 Sign Portable Test Equipment - Unit-ID Screen -");
    EXPECT_EQ(screen.findChild<QLabel*>("Label1")->text(), "UNIT-ID");
    const QString heading = screen.findChild<QLabel*>("Label2")->text();
    EXPECT_TRUE(heading.startsWith(" Item ") && heading.endsWith(" Status")) << heading.toStdString();
    QTableWidget* list = screen.findChild<QTableWidget*>("listIO");
    ASSERT_EQ(list->rowCount(), 5);
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_TRUE(list->horizontalHeader()->isHidden());
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(list->item(row, 0)->text(), kItems[row]);
    // Every status starts as an empty string, not as dashes.
    EXPECT_EQ(Statuses(screen), std::vector<QString>(5));
}

// Runs once with the host accepting and once refusing. Either way exactly one request goes out,
// and the sender returns the host's answer.
TEST(Monitoring, TheIOStatusRequestSetsTheSendingFlagAndCarriesNoData) {
    for (bool accepted : {true, false}) {
        FakeHost host;
        host.acceptRequests = accepted;
        FMonitoring screen(&host);
        ASSERT_TRUE(host.ioStatusSender);
        bool flagWhileSending = false;
        // Captured inside the send, so the check sees the flag as it was while the request was
        // going out, not after it.
        host.onSend = [&](const screentest::SentRequest&) { flagWhileSending = host.cnctSendingFlag; };
        EXPECT_EQ(host.ioStatusSender(CNCT_SDS2), accepted);
        EXPECT_TRUE(flagWhileSending) << "set before the request goes";
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].CNCT, CNCT_SDS2);
        EXPECT_EQ(host.sent[0].command_ptn, PTN_IO_STATUS);
        EXPECT_EQ(host.sent[0].iPriority, 3);
        EXPECT_TRUE(host.sent[0].data.empty());
        // mIOCC remembers the unit asked even when the host refused the request.
        EXPECT_EQ(screen.mIOCC, CNCT_SDS2);
    }
}

// Identities 1, 5, 4, 2 and 6 read as IIS 1, IIS 2, SDS 1, SDS 2 and EDS, and any other identity
// gives dashes. The EM byte picks the row: 0x31 to 0x34 and 0x37 name the five units. Only when EM
// names no unit (0x21, 0x35) does the asked unit's row take the text. Results other than complete
// also put dashes in the asked unit's row.
TEST(Monitoring, EachAnswerFillsTheRowOfTheUnitThatAnswered) {
    struct Case {
        const char* name;
        int32_t asked, result;
        uint8_t em, identity;
        std::vector<QString> rows;
    };
    const QString none = "-----";
    const Case cases[] = {
        {"IIS-1 is IIS 1", CNCT_IIS1, RSP_COMPLETE, 0x31, 1, {"IIS 1", "", "", "", ""}},
        {"IIS-2 is IIS 2", CNCT_IIS2, RSP_COMPLETE, 0x32, 5, {"", "IIS 2", "", "", ""}},
        {"SDS-1 is SDS 1", CNCT_SDS1, RSP_COMPLETE, 0x33, 4, {"", "", "SDS 1", "", ""}},
        {"SDS-2 is SDS 2", CNCT_SDS2, RSP_COMPLETE, 0x34, 2, {"", "", "", "SDS 2", ""}},
        {"EDS is EDS", CNCT_EDS, RSP_COMPLETE, 0x37, 6, {"", "", "", "", "EDS"}},
        {"identity 3", CNCT_IIS2, RSP_COMPLETE, 0x32, 3, {"", none, "", "", ""}},
        {"identity 0", CNCT_IIS2, RSP_COMPLETE, 0x32, 0, {"", none, "", "", ""}},
        {"identity 7", CNCT_IIS2, RSP_COMPLETE, 0x32, 7, {"", none, "", "", ""}},
        {"identity 0xFF", CNCT_IIS2, RSP_COMPLETE, 0x32, 0xFF, {"", none, "", "", ""}},
        {"IIS-1 answering with SDS-2's EM fills SDS-2's row", CNCT_IIS1, RSP_COMPLETE, 0x34, 2,
         {"", "", "", "SDS 2", ""}},
        {"EM naming no unit: the row of the unit asked", CNCT_IIS1, RSP_COMPLETE, 0x21, 5,
         {"IIS 2", "", "", "", ""}},
        {"EM 0x35 names no unit either", CNCT_EDS, RSP_COMPLETE, 0x35, 1,
         {"", "", "", "", "IIS 1"}},
        {"silent unit", CNCT_SDS1, RSP_NO_RESPONSE, 0, 0, {"", "", none, "", ""}},
        {"partial answer", CNCT_SDS2, RSP_PARTIAL, 0, 0, {"", "", "", none, ""}},
        {"unexpected answer", CNCT_EDS, RSP_UNEXPECTED, 0, 0, {"", "", "", "", none}},
    };
    // Each case gets a fresh screen, so each expected vector shows only the one row its answer
    // touched.
    for (const Case& c : cases) {
        ScriptedDialogs boxes;
        FakeHost host;
        FMonitoring screen(&host);
        Poll(host, c.asked, c.result, c.em, c.identity);
        EXPECT_EQ(Statuses(screen), c.rows) << c.name;
        // No outcome here may open a box, failures included.
        EXPECT_EQ(boxes.Count(), 0u) << c.name << ": the poll fails silently";
    }
}

// The first frame stops right after COM. EM 0x32 still picks IIS-2's row although SDS-1 was asked,
// but with no identity byte that row shows dashes. The second frame stops after the length bytes,
// before EM, so the asked unit's row, SDS-1, gets the dashes while IIS-2 keeps its own.
TEST(Monitoring, AFrameTooShortForTheIdentityShowsDashes) {
    FakeHost host;
    FMonitoring screen(&host);
    host.ioStatusSender(CNCT_SDS1);
    host.Deliver(PTN_IO_STATUS, RSP_COMPLETE, {0x02, 0x00, 0x01, 0x80, 0x80, 0x01, 0x1F, 0x32, 0x18},
                 CNCT_SDS1);
    EXPECT_EQ(Statuses(screen), (std::vector<QString>{"", "-----", "", "", ""}));
    host.ioStatusSender(CNCT_SDS1);
    host.Deliver(PTN_IO_STATUS, RSP_COMPLETE, {0x02, 0x00, 0x01}, CNCT_SDS1);
    EXPECT_EQ(Statuses(screen), (std::vector<QString>{"", "-----", "-----", "", ""}));
}

TEST(Monitoring, RowsKeepTheirStatusUntilTheNextAnswerAndEmptyOnAnInterfaceFailure) {
    ScriptedDialogs boxes;
    FakeHost host;
    FMonitoring screen(&host);
    // Identities in row order, each answered with EM 0x30 plus the unit code; for example SDS-1
    // (3) answers with EM 0x33. The expected rows assume kAllUnits runs in row order.
    const uint8_t ids[5] = {1, 5, 4, 2, 6};
    for (int i = 0; i < 5; ++i)
        Poll(host, kAllUnits[i], RSP_COMPLETE, uint8_t(0x30 + kAllUnits[i]), ids[i]);
    const std::vector<QString> all = {"IIS 1", "IIS 2", "SDS 1", "SDS 2", "EDS"};
    EXPECT_EQ(Statuses(screen), all);
    // A failed poll overwrites only the asked unit's row, and the others keep their last answer.
    Poll(host, CNCT_SDS1, RSP_NO_RESPONSE, 0, 0);
    EXPECT_EQ(Statuses(screen), (std::vector<QString>{"IIS 1", "IIS 2", "-----", "SDS 2", "EDS"}));

    // The open-failure report carries no command pattern.
    host.Deliver(0, RSP_COMM_ERROR);
    // The interface failure empties every status but keeps the five rows and their captions. It is
    // the one outcome here that opens a box.
    EXPECT_EQ(Statuses(screen), std::vector<QString>(5));
    QTableWidget* list = screen.findChild<QTableWidget*>("listIO");
    ASSERT_EQ(list->rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(list->item(row, 0)->text(), kItems[row]);
    EXPECT_EQ(boxes.MessageTexts(),
              std::vector<QString>{"Error: Could not open network interface."});
}

}  // namespace
