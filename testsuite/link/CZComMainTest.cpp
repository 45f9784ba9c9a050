/*
 * Tests the interface wrapper against a fake driver registered under a device name: opening,
 * staging outgoing messages from frame text, reading incoming messages, reporting write failures
 * and closing. Sends only fill the transmit buffer in the shared parameter block and set its send
 * event, and zWriteComm then writes that buffer. The OpenLink fixture opens the interface before
 * every test, so each test starts with the configuration writes already recorded by the fake.
 */
#include <gtest/gtest.h>

#include "FakeLdv.h"
#include "link/CZComMain.h"
#include "link/ComDefs.h"

using namespace ZOZ::Communication;
using testsupport::Bytes;
using testsupport::FakeLdv;
using testsupport::Hex;

namespace {

// Copies only the first dwTxLen bytes, so comparisons see exactly what zWriteComm writes and
// nothing left over from earlier messages.
Bytes TxBuf(const _tCOM_MANAGE_PARAM& p) {
    return Bytes(p.byTxBuf, p.byTxBuf + p.dwTxLen);
}

// Members are built in declaration order, so the fake device exists before com and before SetUp
// opens it.
struct OpenLink : testing::Test {
    FakeLdv fake{"NIC"};
    _tCOM_MANAGE_PARAM param;
    CZComMain com{&param};
    void SetUp() override {
        param.strDevice = "NIC";
        ASSERT_EQ(com.zOpenComm(), 1);
    }
};

}  // namespace

TEST(CZComMain, UnknownDeviceLeavesTheInterfaceClosed) {
    _tCOM_MANAGE_PARAM param;
    param.strDevice = "LON1";
    CZComMain com(&param);
    EXPECT_EQ(com.zOpenComm(), 0);
    EXPECT_FALSE(com.IsOpen());
    EXPECT_EQ(com.Handle(), -1);
}

TEST_F(OpenLink, OpenConfiguresTheNodeBetweenDrains) {
    auto& s = fake.State();
    EXPECT_TRUE(com.IsOpen());
    EXPECT_GE(com.Handle(), 0);
    ASSERT_EQ(s.writes.size(), 2u);
    // The last six bytes of the first write are copied from the write itself, so only the bytes
    // before them are pinned.
    Bytes key(s.writes[0].end() - 6, s.writes[0].end());
    Bytes domain =
        Hex("22 1F 61 00 11 00 00 00 00 00 00 00 00 00 00 00 63 00 00 00 00 00 00 00"
            " 01 9F 01");
    domain.insert(domain.end(), key.begin(), key.end());
    EXPECT_EQ(s.writes[0], domain);
    EXPECT_EQ(s.writes[1], Hex("22 11 61 00 03 00 00 00 00 00 00 00 00 00 00 00 6C 03 04"));
    // Each configuration write sits between reads that find nothing waiting, and the event is set
    // only after the last of them.
    std::vector<std::string> expected = {"read:empty", "write",      "read:empty",
                                         "write",      "read:empty", "event:set"};
    EXPECT_EQ(s.calls, expected);
}

TEST_F(OpenLink, ConnectMessageThenAckThenResendOfTheAck) {
    const uint8_t text[] = {0x01};
    ASSERT_TRUE(com.zSendRsData(text, 3, kSingleBlock, CNCT_IIS1, 0));
    EXPECT_EQ(TxBuf(param), Hex("14 1A 40 08 0C 01 01 00 00 01 00 00 00 00 00 00 21 02 00 03 80"
                                " 80 01 01 21 01 03 22"));
    EXPECT_TRUE(param.hSndEvents[EVT_SEND].IsSet());
    uint32_t err = 1;
    EXPECT_EQ(com.zWriteComm(&err), 1);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(fake.State().writes.back(), TxBuf(param));

    const uint8_t ack[] = {ACK};
    ASSERT_TRUE(com.zSendRsData2(ack, 1));
    Bytes ackMsg = Hex("14 10 40 08 02 01 01 00 00 01 00 00 00 00 00 00 21 06");
    EXPECT_EQ(TxBuf(param), ackMsg);

    // The events are put in the opposite state first, so the test shows that a resend sets the
    // send event and clears the receive event. The message resent is the ACK, the last one built,
    // not the connect.
    param.hSndEvents[EVT_SEND].Reset();
    param.hRcvEvents[EVT_RECEIVE].Set();
    com.zReSendRsData();
    EXPECT_TRUE(param.hSndEvents[EVT_SEND].IsSet());
    EXPECT_FALSE(param.hRcvEvents[EVT_RECEIVE].IsSet());
    EXPECT_EQ(com.zWriteComm(&err), 1);
    EXPECT_EQ(fake.State().writes.back(), ackMsg);
}

TEST_F(OpenLink, SendRefusesTextThatWouldNotFitAMessage) {
    uint8_t text[600] = {0x0D};
    param.dwTxLen = 0;
    // Text lengths below 3 or above 230 are refused, and dwTxLen is left at 0.
    for (uint16_t len : {0, 1, 2, 231, 600, 65535}) {
        EXPECT_FALSE(com.zSendRsData(text, len, kSingleBlock, CNCT_IIS1, 0)) << len;
        EXPECT_EQ(param.dwTxLen, 0) << len;
    }
    EXPECT_FALSE(com.zSendRsData(text, 3, kSingleBlock, 5, 0));  // no unit at node 5
    ASSERT_TRUE(com.zSendRsData(text, 230, 0x0002, CNCT_EDS, 0));
    // 255 bytes are 17 message-header bytes plus a 238-byte frame.
    EXPECT_EQ(param.dwTxLen, 255);
    EXPECT_EQ(zCalcBCC(param.byTxBuf + 17, 238), 0);  // frame STX..BCC is consistent
    uint8_t ctrl[300] = {ACK};
    EXPECT_FALSE(com.zSendRsData2(ctrl, 250));
}

TEST_F(OpenLink, ReadAcceptsOnlyIncomingApplicationMessages) {
    struct Case {
        uint8_t first;
        int32_t result;
    } cases[] = {{0x18, 1}, {0x12, 0}, {0x28, 0}, {0x1A, 0}};
    for (const auto& c : cases) {
        fake.State().Push({c.first, 0x10, 0, 0});
        uint8_t buf[kNiBufSize];
        EXPECT_EQ(com.zReadComm(buf, sizeof buf), c.result) << int(c.first);
    }
    uint8_t buf[kNiBufSize];
    // With no message left, a read returns 0.
    EXPECT_EQ(com.zReadComm(buf, sizeof buf), 0);  // nothing waiting

    // A message longer than the caller's buffer is not copied into it.
    fake.State().Push(Bytes(100, 0x18));
    uint8_t small[8] = {};
    EXPECT_EQ(com.zReadComm(small, sizeof small), 0);
    EXPECT_EQ(small[0], 0);
}

TEST_F(OpenLink, FailedWriteReportsTheDriverStatus) {
    const uint8_t text[] = {0x01};
    ASSERT_TRUE(com.zSendRsData(text, 3, kSingleBlock, CNCT_IIS2, 0));
    // The fake's status is returned through err when zWriteComm returns 0.
    fake.State().writeStatus = LDV_DEVICE_ERROR;
    uint32_t err = 0;
    EXPECT_EQ(com.zWriteComm(&err), 0);
    EXPECT_EQ(err, static_cast<uint32_t>(LDV_DEVICE_ERROR));
}

TEST_F(OpenLink, CloseUnregistersAndReleasesTheHandle) {
    com.zCloseComm();
    EXPECT_FALSE(com.IsOpen());
    EXPECT_EQ(com.Handle(), -1);
    EXPECT_EQ(fake.State().calls.back(), "event:null");
}
