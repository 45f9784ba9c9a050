#pragma once

// The five sign units: one table that the link, the decoders, the screens,
// the simulated network and zozctl read, so a unit's numbers are written
// down once.

#include <cstdint>
#include <string_view>

namespace ZOZ::Communication {

struct tUNIT {
    int32_t cnct;             // _tCONNECT_PTN value, also the node number on subnet 1
    uint8_t messageCode;      // network-interface message code: 0x20 + node
    uint8_t em;               // EM byte of a connect answer: 0x30 + node
    const char* name;         // "IIS1": radio buttons, zozctl, traces
    const char* title;        // "IIS 1": the main menu's status list
    int index;                // place in every list of the units, 0 to 4
    int dataKind;             // FilePtn of its data set: 3 IIS, 4 SDS, 5 EDS
    uint8_t crcDataSelector;  // on-board CRC selector of its data: 0x80, 0x60, 0x40
    int dataVersionOffset;    // frame offset of its version in a data-version answer
};

// In the order every screen lists them.
inline constexpr tUNIT kUnitTable[5] = {
    {1, 0x21, 0x31, "IIS1", "IIS 1", 0, 3, 0x80, 13},
    {2, 0x22, 0x32, "IIS2", "IIS 2", 1, 3, 0x80, 13},
    {3, 0x23, 0x33, "SDS1", "SDS 1", 2, 4, 0x60, 11},
    {4, 0x24, 0x34, "SDS2", "SDS 2", 3, 4, 0x60, 11},
    {7, 0x27, 0x37, "EDS", "EDS", 4, 5, 0x40, 9},
};

// The unit of a CNCT value, or nullptr for anything that is not a unit.
constexpr const tUNIT* zUnitOf(int32_t cnct) {
    for (const tUNIT& u : kUnitTable)
        if (u.cnct == cnct) return &u;
    return nullptr;
}

// The unit a connect answer's EM byte names, or nullptr.
constexpr const tUNIT* zUnitOfEm(int32_t em) {
    for (const tUNIT& u : kUnitTable)
        if (u.em == em) return &u;
    return nullptr;
}

// The unit of a name ("SDS1", any letter case) or node number ("3"), or nullptr.
constexpr const tUNIT* zUnitByName(std::string_view text) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    for (const tUNIT& u : kUnitTable) {
        std::string_view name(u.name);
        bool same = name.size() == text.size();
        for (size_t i = 0; same && i < name.size(); ++i)
            same = upper(text[i]) == name[i];
        if (same) return &u;
        if (text.size() == 1 && text[0] == char('0' + u.cnct)) return &u;
    }
    return nullptr;
}

}  // namespace ZOZ::Communication
