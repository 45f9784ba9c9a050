/*
 * Builds the byte-exact messages a ZOZ writes to the network interface and reads back what arrives
 * through the ldv_* device calls. Request wraps an application frame (STX, two-byte LEN, 0x80,
 * block word, node, 0x20 + node, COM, data, 0x03, XOR BCC) in a 17-byte interface header; Control
 * puts a single byte where the frame would be. Client opens a device by name, writes with Send and
 * polls with Next, NextIncoming and Empty. ExpectAnswer and ExpectControl check a received message
 * against the same layout, using FrameOf and FrameValid to reach and verify the frame.
 */
#pragma once

// The ZOZ's side of the wire for tests: builds request messages byte by byte
// as the network interface carries them, and waits for answers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ldv.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

inline constexpr int kAnswerBoundMs = 10000;  // generous: answers normally take milliseconds

// An application message to `node`: interface header, address, message code, frame.
inline Bytes Request(int node, uint8_t com, const Bytes& data = {}, uint16_t block = 0x8001) {
    // LEN is 3 plus the data size, and the finished frame is always LEN + 8 bytes, the relation
    // FrameValid checks.
    const size_t len = 3 + data.size();
    Bytes frame = {0x02,
                   static_cast<uint8_t>(len >> 8),
                   static_cast<uint8_t>(len),
                   0x80,
                   static_cast<uint8_t>(block >> 8),
                   static_cast<uint8_t>(block),
                   static_cast<uint8_t>(node),
                   static_cast<uint8_t>(0x20 + node),
                   com};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(0x03);
    // The BCC is the XOR of every frame byte from STX through 0x03. For connect to node 1, the
    // bytes 02 00 03 80 80 01 01 21 01 03 give 0x22.
    uint8_t bcc = 0;
    for (uint8_t b : frame)
        bcc ^= b;
    frame.push_back(bcc);
    Bytes msg(17, 0x00);
    msg[0] = 0x14;
    // Byte 1 is the message length minus its first two bytes, and byte 4 is the frame length plus
    // one. Connect to node 1 gives 26 and 12 in a 28-byte message. Next reads byte 1 the same way
    // to size received messages.
    msg[1] = static_cast<uint8_t>(frame.size() + 15);
    msg[2] = 0x40;
    msg[3] = 0x08;
    msg[4] = static_cast<uint8_t>(frame.size() + 1);
    msg[5] = 0x01;
    msg[6] = static_cast<uint8_t>(node);
    msg[9] = 0x01;
    msg[16] = static_cast<uint8_t>(0x20 + node);
    msg.reserve(msg.size() + frame.size());
    msg.insert(msg.end(), frame.begin(), frame.end());
    return msg;
}

inline Bytes Control(int node, uint8_t byte) {
    // Same header with a one-byte body: byte 1 is 16 and byte 4 is 2 in the 18-byte message.
    return {0x14, 0x10, 0x40, 0x08, 0x02, 0x01, static_cast<uint8_t>(node),        0,   0, 0x01,
            0,    0,    0,    0,    0,    0,    static_cast<uint8_t>(0x20 + node), byte};
}

// The frame inside an incoming message (from STX), empty if there is none.
inline Bytes FrameOf(const Bytes& msg) {
    // Fewer than 20 bytes, or no 0x02 at byte 17, yields an empty result, which ExpectAnswer
    // treats as a failure.
    if (msg.size() < 20 || msg[17] != 0x02) return {};
    return Bytes(msg.begin() + 17, msg.end());
}

inline bool FrameValid(const Bytes& frame) {
    // A valid frame has at least 11 bytes (no data), a size of exactly LEN + 8, 0x03 second to
    // last, and a last byte equal to the XOR of all bytes before it.
    if (frame.size() < 11 || frame[0] != 0x02) return false;
    size_t len = size_t(frame[1]) << 8 | frame[2];
    if (len + 8 != frame.size()) return false;
    uint8_t bcc = 0;
    for (size_t i = 0; i + 1 < frame.size(); ++i)
        bcc ^= frame[i];
    return bcc == frame.back() && frame[frame.size() - 2] == 0x03;
}

class Client {
public:
    // ok is true only when ldv_open returns LDV_OK, and the destructor closes the handle only in
    // that case.
    explicit Client(const std::string& device) { ok = ldv_open(device.c_str(), &handle) == LDV_OK; }
    ~Client() {
        if (ok) ldv_close(handle);
    }
    void Send(const Bytes& msg) {
        // An ASSERT inside a void helper ends only Send itself; the calling test carries on and
        // sees the failure recorded.
        ASSERT_EQ(ldv_write(handle, msg.data(), uint16_t(msg.size())), LDV_OK);
    }
    // The next incoming message, waiting at most `boundMs`.
    std::optional<Bytes> Next(int boundMs = kAnswerBoundMs) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        // 257 bytes is the longest message a one-byte length field describes (255 + 2); n is
        // clamped to the buffer anyway.
        Bytes buf(257);
        // The do-while reads at least once, even with boundMs 0. Any return other than LDV_OK
        // leads to another read 2 ms later until the deadline passes, and then nullopt is
        // returned.
        do {
            short rc = ldv_read(handle, buf.data(), uint16_t(buf.size()));
            if (rc == LDV_OK) {
                size_t n = size_t(buf[1]) + 2;
                return Bytes(buf.begin(), buf.begin() + std::min(n, buf.size()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // poll interval
        } while (std::chrono::steady_clock::now() < until);
        return std::nullopt;
    }
    // Skips messages until an application message arrives.
    std::optional<Bytes> NextIncoming(int boundMs = kAnswerBoundMs) {
        for (;;) {
            auto m = Next(boundMs);
            // Each Next gets the full bound, so skipping several other messages can take longer
            // than boundMs in total; a timeout returns nullopt at once.
            if (!m || (*m)[0] == 0x18) return m;
        }
    }
    bool Empty() {
        Bytes buf(257);
        // A waiting message is read and dropped by this check, so call it only where nothing is
        // expected.
        return ldv_read(handle, buf.data(), uint16_t(buf.size())) == LDV_NO_MSG;
    }

    short handle = -1;
    bool ok = false;
};

// Checks an incoming message from `node` carrying one answer frame, byte by byte.
inline void ExpectAnswer(const std::optional<Bytes>& got, int node, uint8_t nodeByte, uint8_t em,
                         uint16_t block, uint8_t com, const Bytes& data) {
    ASSERT_TRUE(got.has_value()) << "no answer from node " << node;
    const Bytes& m = *got;
    const size_t len = 3 + data.size();
    // Sizes follow Request's layout: 17 header bytes plus LEN + 8 frame bytes, byte 1 two less
    // than the total, byte 4 one more than the frame. Four data bytes give LEN 7, 32 bytes, byte 1
    // 30 and byte 4 16.
    ASSERT_EQ(m.size(), len + 25);
    EXPECT_EQ(m[0], 0x18);
    EXPECT_EQ(m[1], len + 23);
    EXPECT_EQ(m[4], len + 9);
    EXPECT_EQ(m[6], node);
    EXPECT_EQ(m[9], 0x01);
    EXPECT_EQ(m[16], 0x20 + node);
    Bytes f = FrameOf(m);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f[1] << 8 | f[2], int(len));
    // The block is compared as the whole 16-bit word, so 0x8001 means block 1 with the top bit
    // set.
    EXPECT_EQ(f[4] << 8 | f[5], block);
    EXPECT_EQ(f[6], nodeByte);
    EXPECT_EQ(f[7], em);
    EXPECT_EQ(f[8], com);
    EXPECT_EQ(Bytes(f.begin() + 9, f.begin() + 9 + long(data.size())), data);
    EXPECT_EQ(f[9 + data.size()], 0x03);
    EXPECT_TRUE(FrameValid(f)) << "BCC";
}

inline void ExpectControl(const std::optional<Bytes>& got, int node, uint8_t byte) {
    ASSERT_TRUE(got.has_value()) << "no control byte from node " << node;
    // The whole 18-byte message is compared, so any extra byte or different header byte fails.
    EXPECT_EQ(*got, (Bytes{0x18, 0x10, 0x40, 0x08, 0x02, 0x01, uint8_t(node), 0, 0, 0x01, 0, 0, 0,
                           0, 0, 0, uint8_t(0x20 + node), byte}));
}

}  // namespace simtest
