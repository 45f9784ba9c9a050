#pragma once

// Network-interface messages as a unit sends them, and the pieces of the
// messages the ZOZ writes, for scripting a peer in tests.

#include <cstdint>
#include <optional>

#include "FakeLdv.h"

namespace testsupport {

// An incoming application message carrying `frame` (STX .. BCC) from `node`.
Bytes IncomingFrameMsg(uint8_t node, const Bytes& frame);

// A complete frame from a unit: STX, LEN, TYPE 0, BLOCK, NODE, EM, COM,
// data, ETX, BCC; `corruptBcc` flips the check byte.
Bytes UnitFrame(uint8_t node, uint16_t block, uint8_t com, const Bytes& data = {},
                bool corruptBcc = false);

// `frame` with the byte at `offset` (from STX) set to `value` and its BCC
// made right again: another NODE or EM, another selector.
Bytes WithFrameByte(Bytes frame, std::size_t offset, uint8_t value);

// UnitFrame wrapped as an incoming message.
Bytes UnitFrameMsg(uint8_t node, uint16_t block, uint8_t com, const Bytes& data = {},
                   bool corruptBcc = false);

// An incoming ACK (0x06) or NAK (0x15) from `node`.
Bytes UnitControlMsg(uint8_t node, uint8_t control);

// Whether a written message is an application message (not a command to
// the interface's own node).
bool IsAppMsg(const Bytes& written);

// The control byte of a written ACK / NAK message, if it is one.
std::optional<uint8_t> ControlOf(const Bytes& written);

// The application frame inside a written message (empty for none).
Bytes FrameOf(const Bytes& written);

}  // namespace testsupport
