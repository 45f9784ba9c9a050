#pragma once

#include <cstdint>

namespace ZOZ {

// The child screens of the main window, indexing its screen array.
enum class Child : int32_t {
    MainMenu = 0,
    SoftVer = 1,
    LogSelect = 2,
    Hist = 3,
    STestSelect = 4,
    STestDL = 5,
    Monitoring = 6,
    OtherMainte = 7,
    ViewFile = 8,
    SoftDown = 9,
    OtherAdmin = 10,
    CRC = 11,
    SoftDLfromZOZ = 12,
    AddToSW = 13,
    VisualTest = 14,
    PatternTest = 15,
    Max = 16,
};

inline constexpr int kChildCount = static_cast<int>(Child::Max);

constexpr int Index(Child c) {
    return static_cast<int>(c);
}

}  // namespace ZOZ
