/*
 * Builds the byte messages a scripted unit sends through the network interface, and takes apart
 * the messages the ZOZ writes. UnitFrame makes an application frame with its XOR check byte.
 * IncomingFrameMsg and UnitControlMsg put a frame or one control byte behind the 17-byte Header.
 * IsAppMsg, ControlOf and FrameOf look at the first byte and at what starts at index 17.
 */
#include "UnitMessages.h"

namespace testsupport {
namespace {

Bytes Header(uint8_t node, std::size_t dataLen) {
    // Incoming message: 0x18, then the length of the rest, then message
    // header and address as the interface delivers them, then the code.
    Bytes m(17, 0);
    m[0] = 0x18;
    // For a 5-byte frame, dataLen is 6, so this byte is 20 and m[4] is 6: the code byte at m[16]
    // plus the frame.
    m[1] = static_cast<uint8_t>(dataLen + 14);
    m[2] = 0x40;
    m[3] = 0x08;
    m[4] = static_cast<uint8_t>(dataLen);
    m[5] = 0x01;
    m[6] = node;
    m[9] = 0x01;
    m[16] = static_cast<uint8_t>(0x20 + node);
    return m;
}

}  // namespace

Bytes IncomingFrameMsg(uint8_t node, const Bytes& frame) {
    Bytes m = Header(node, frame.size() + 1);
    m.insert(m.end(), frame.begin(), frame.end());
    return m;
}

Bytes WithFrameByte(Bytes frame, std::size_t offset, uint8_t value) {
    // An offset at or past the BCC leaves the frame unchanged.
    if (offset + 1 >= frame.size()) return frame;
    frame[offset] = value;
    // The BCC is recomputed as the XOR of every byte from STX through ETX, the same way UnitFrame
    // computes it.
    uint8_t bcc = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        bcc ^= frame[i];
    frame.back() = bcc;
    return frame;
}

Bytes UnitFrame(uint8_t node, uint16_t block, uint8_t com, const Bytes& data, bool corruptBcc) {
    // LEN is the data size plus 3, cut to 16 bits: two data bytes give LEN bytes 00 05.
    const std::size_t len = data.size() + 3;
    Bytes f = {0x02, static_cast<uint8_t>(len >> 8),    static_cast<uint8_t>(len),
               0x00, static_cast<uint8_t>(block >> 8),  static_cast<uint8_t>(block),
               node, static_cast<uint8_t>(0x20 + node), com};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x03);
    uint8_t bcc = 0;
    for (uint8_t b : f)
        bcc ^= b;
    f.push_back(corruptBcc ? static_cast<uint8_t>(bcc ^ 0xFF) : bcc);
    return f;
}

Bytes UnitFrameMsg(uint8_t node, uint16_t block, uint8_t com, const Bytes& data, bool corruptBcc) {
    return IncomingFrameMsg(node, UnitFrame(node, block, com, data, corruptBcc));
}

Bytes UnitControlMsg(uint8_t node, uint8_t control) {
    Bytes m = Header(node, 2);
    m.push_back(control);
    return m;
}

bool IsAppMsg(const Bytes& w) {
    return !w.empty() && w[0] == 0x14;
}

std::optional<uint8_t> ControlOf(const Bytes& w) {
    // Only an 18-byte message counts, with the control byte at index 17 and nothing after it.
    if (IsAppMsg(w) && w.size() == 18) return w[17];
    return std::nullopt;
}

Bytes FrameOf(const Bytes& w) {
    if (!IsAppMsg(w) || w.size() < 18 || w[17] != 0x02) return {};
    return Bytes(w.begin() + 17, w.end());
}

}  // namespace testsupport
