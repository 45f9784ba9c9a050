#pragma once

// Answer frames of the test commands, as a unit sends them.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testscreens {

// STX LEN(2) TYPE BLOCK(2) NODE EM COM data... ETX BCC.
inline std::vector<uint8_t> Frame(uint8_t em, uint8_t com, std::initializer_list<uint8_t> data) {
    std::vector<uint8_t> f = {0x02, 0x00, uint8_t(data.size() + 1), 0x80, 0x80, 0x01, 0x1F, em, com};
    f.insert(f.end(), data);
    f.push_back(0x03);
    uint8_t bcc = 0;
    for (size_t i = 1; i < f.size(); ++i)
        bcc ^= f[i];
    f.push_back(bcc);
    return f;
}

}  // namespace testscreens
