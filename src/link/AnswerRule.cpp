/*
 * Decides whether a received frame answers the running request. It checks, in a fixed order, the
 * frame's length, the unit its EM byte names, its command code and, for a CRC check, the echoed
 * selector, and the first check that fails names the result. The unit table maps EM bytes back to
 * unit codes, and a list of patterns tells which answers arrive as numbered blocks.
 */
#include "AnswerRule.h"

#include "ComDefs.h"
#include "Frame.h"

namespace ZOZ::Communication {

int32_t zUnitOfAnswerEm(uint8_t em) {
    // Both the message code and the second EM form of each table entry count, and the first unit
    // that matches wins.
    for (const tUNIT& u : kUnitTable)
        if (em == u.messageCode || em == u.em) return u.cnct;
    return 0;
}

bool zIsAnswerCode(int32_t command_ptn, uint8_t com) {
    const uint8_t code = zCommandCode(command_ptn);
    // A pattern with no command code has no answer code either, so nothing matches it.
    if (code == 0) return false;
    // Example: a request coded 0x13 is answered by 0x14.
    if (com == static_cast<uint8_t>(code + 1)) return true;
    constexpr uint8_t kDownDataAnswer = 0x0E;
    return command_ptn >= PTN_DOWN_START && command_ptn <= PTN_DOWN_FINAL_ACK &&
           com == kDownDataAnswer;
}

tANSWER_CHECK zCheckAnswer(const _tCOM_REQUEST_PARAM& request, const uint8_t* frame, int32_t len) {
    if (!frame || len < FRM_COM + 3 || zGetBE16(frame + FRM_LEN) < 3)
        return tANSWER_CHECK::NoCommand;
    const int32_t from = zUnitOfAnswerEm(frame[FRM_EM]);
    // An EM that names no unit gives 0 and passes as the unit that was asked.
    if (from != 0 && from != request.CNCT) return tANSWER_CHECK::OtherUnit;
    if (!zIsAnswerCode(request.command_ptn, frame[FRM_COM])) return tANSWER_CHECK::OtherCommand;
    if (request.command_ptn == PTN_CRC_CHECK) {
        // The selector comes back as the first data byte; an answer without
        // it cannot be told from the answer to another area.
        const bool hasData = zGetBE16(frame + FRM_LEN) > 3 && len > FRM_DATA + 2;
        // An empty request gives no selector to compare against, so every answer to it is
        // rejected.
        const bool asked = request.pbyData && request.dwDataLen > 0;
        if (!hasData || !asked || frame[FRM_DATA] != request.pbyData[0])
            return tANSWER_CHECK::OtherSelector;
    }
    return tANSWER_CHECK::Answer;
}

const char* zAnswerCheckText(tANSWER_CHECK check) {
    switch (check) {
        case tANSWER_CHECK::Answer:
            return "the answer";
        case tANSWER_CHECK::NoCommand:
            return "no command code";
        case tANSWER_CHECK::OtherUnit:
            return "another unit";
        case tANSWER_CHECK::OtherCommand:
            return "another command";
        case tANSWER_CHECK::OtherSelector:
            return "another CRC selector";
    }
    // This is reached only for a value outside the enum.
    return "";
}

bool zAnswerInBlocks(int32_t command_ptn) {
    switch (command_ptn) {
        case PTN_SOFT_VER:
        case PTN_DATA_VER:
        case PTN_DOWN_START:
        case PTN_DOWN_INFO:
        case PTN_DOWN_DATA:
        case PTN_DOWN_RESUME:
        case PTN_DOWN_FINAL_ACK:
            return false;
        default:
            return true;
    }
}

}  // namespace ZOZ::Communication
