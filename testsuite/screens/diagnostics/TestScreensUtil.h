#pragma once

// Answer frames of the test commands, as a unit sends them.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testscreens {

// STX LEN(2) TYPE BLOCK(2) NODE EM COM data... ETX BCC.
inline std::vector<uint8_t> Frame(uint8_t em, uint8_t com, std::initializer_list<uint8_t> data) {
    std::vector<uint8_t> f;
    f.reserve(data.size() + 11);
    for (uint8_t b : {uint8_t(0x02), uint8_t(0x00), uint8_t(data.size() + 1), uint8_t(0x80),
                      uint8_t(0x80), uint8_t(0x01), uint8_t(0x1F), em, com})
        f.push_back(b);
    for (uint8_t b : data)
        f.push_back(b);
    f.push_back(0x03);
    uint8_t bcc = 0;
    for (size_t i = 1; i < f.size(); ++i)
        bcc ^= f[i];
    f.push_back(bcc);
    return f;
}

}  // namespace testscreens
