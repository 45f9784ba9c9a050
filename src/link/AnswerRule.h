#pragma once

// Whether a received frame answers the request now running. A frame that
// arrives late, twice or after a resend looks like any other answer; only
// its unit, its command code and, for a CRC answer, its selector tell it
// from the answer being waited for.

#include <cstdint>

#include "ComParam.h"

namespace ZOZ::Communication {

enum class tANSWER_CHECK {
    Answer,         // the answer to the request
    NoCommand,      // too short to carry a command code
    OtherUnit,      // EM names another unit than the one asked
    OtherCommand,   // COM is not the code that answers the request's
    OtherSelector,  // a CRC answer for another selector than the one asked
};

// The unit an answer's EM byte names: units answer with 0x20 + node (their
// message code) or, in connect and I/O-status answers, 0x30 + node. 0 when
// the byte names no unit; such an answer counts for the unit asked.
int32_t zUnitOfAnswerEm(uint8_t em);

// The command code of an answer to `command_ptn`: the request's code plus
// one. The download's status frames answer the data command (0x0E) whichever
// download request is running.
bool zIsAnswerCode(int32_t command_ptn, uint8_t com);

// The check of `frame` (`len` bytes from STX, BCC already checked) against
// `request`. The NODE byte is not looked at: version answers carry their kind
// there, and no other answer is read by it.
tANSWER_CHECK zCheckAnswer(const _tCOM_REQUEST_PARAM& request, const uint8_t* frame, int32_t len);

// For traces: "another unit", "another command", ...
const char* zAnswerCheckText(tANSWER_CHECK check);

// Whether answers to `command_ptn` come in numbered blocks that follow on
// (1, 2, ..., the last with bit 15): every pattern of the base and self-test
// sequences. Version answers classify by NODE and download status frames are
// separate reports, so neither is followed.
bool zAnswerInBlocks(int32_t command_ptn);

}  // namespace ZOZ::Communication
