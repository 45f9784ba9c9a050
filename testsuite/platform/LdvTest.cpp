/*
 * Tests the ldv_* calls against FakeLdv backends registered under a device name: an unknown name
 * fails and leaves the handle untouched, writes and reads pass through the fake, a closed handle
 * answers LDV_NOT_OPEN and cannot be closed twice, and a message longer than the caller's buffer
 * is refused.
 */
#include <gtest/gtest.h>

#include "FakeLdv.h"
#include "platform/ldv.h"

using testsupport::FakeLdv;

TEST(Ldv, UnknownDeviceFailsToOpen) {
    short handle = 77;
    EXPECT_NE(ldv_open("LON1", &handle), 0);
    EXPECT_EQ(handle, 77);
}

TEST(Ldv, ReadWriteAndCloseGoThroughTheChosenBackend) {
    FakeLdv fake("BENCH");
    short h = -1;
    ASSERT_EQ(ldv_open("BENCH", &h), 0);
    uint8_t msg[3] = {1, 2, 3};
    EXPECT_EQ(ldv_write(h, msg, 3), 0);
    ASSERT_EQ(fake.State().writes.size(), 1u);
    EXPECT_EQ(fake.State().writes[0], (testsupport::Bytes{1, 2, 3}));

    uint8_t buf[8];
    // Nothing is queued yet, so the read reports no message.
    EXPECT_EQ(ldv_read(h, buf, sizeof buf), LDV_NO_MSG);
    fake.State().Push({0x18, 0x02});
    EXPECT_EQ(ldv_read(h, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 0x18);

    EXPECT_EQ(ldv_close(h), 0);
    EXPECT_EQ(ldv_read(h, buf, sizeof buf), LDV_NOT_OPEN);
    EXPECT_NE(ldv_close(h), 0);
}

TEST(Ldv, MessageLongerThanTheBufferIsRefusedWithoutOverrun) {
    FakeLdv fake("SHORTBUF");
    short h = -1;
    ASSERT_EQ(ldv_open("SHORTBUF", &h), 0);
    fake.State().Push(testsupport::Bytes(40, 0xAB));
    uint8_t buf[16] = {};
    EXPECT_EQ(ldv_read(h, buf, sizeof buf), LDV_BUFFER_TOO_SMALL);
    // The 40-byte message was refused without touching any byte of the 16-byte buffer.
    for (uint8_t b : buf)
        EXPECT_EQ(b, 0);
    ldv_close(h);
}
