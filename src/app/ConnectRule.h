#pragma once

// How one connect-poll result changes the unit statuses of the main menu.
// Shared by the main menu and zozctl's poll so both read the network alike.

#include <cstdint>
#include <functional>

namespace ZOZ {

struct tCONNECT_CHANGE {
    bool isConnectAnswer = true;  // false: a completed answer to some other command
    bool setStatus = false;       // the display of `unit` changes to `connected`
    int32_t unit = 0;
    bool connected = false;
};

// `asked` is the unit the poll addressed; `missOf` gives a unit's miss field
// (0 or 1: one failed attempt already forgiven), which the rule updates.
// A completed answer names its unit in EM (0x30 + node): that unit is
// connected only when it is the one asked, otherwise it is marked lost. An
// answer that names no unit marks the unit asked lost. A failed attempt is
// forgiven once; the second in a row marks the unit lost.
tCONNECT_CHANGE zApplyConnectResult(int32_t asked, int32_t iResult, int32_t command_ptn,
                                    const uint8_t* frame, int32_t len,
                                    const std::function<int32_t*(int32_t)>& missOf);

}  // namespace ZOZ
