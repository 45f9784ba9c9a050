/*
 * Turns operator input into visual-test request bytes and a stop-timer interval, checks a
 * pattern-test text against the unit's byte limit, and maps Unit-ID answers to list rows and
 * status texts, with rows taken from the unit table through zUnitOf.
 */
#include "TestRequests.h"

#include "link/ComDefs.h"
#include "link/Frame.h"

namespace ZOZ::Diagnostics {

std::array<uint8_t, 4> zVisualTestData(bool start, int hours, int minutes, int seconds) {
    if (!start) return {kVisualStop, 0, 0, 0};
    return {kVisualStart, static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes),
            static_cast<uint8_t>(seconds)};
}

int32_t zVisualTestInterval(int hours, int minutes, int seconds) {
    // Example: 0 h, 1 min and 5 s give ((0*60+1)*60+5+2)*1000 = 67000 ms.
    return ((hours * 60 + minutes) * 60 + seconds + 2) * 1000;
}

bool zVisualTimeValid(int hours, int minutes, int seconds) {
    if (hours < 0 || hours > 99 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return false;
    // All three are known to be non-negative by here, so a zero sum means that all three are zero.
    return hours + minutes + seconds > 0;
}

PatternCheck zCheckPatternText(const std::string& ansiText) {
    if (ansiText.empty()) return PatternCheck::Blank;
    if (ansiText.size() > static_cast<std::size_t>(kPatternMaxBytes)) return PatternCheck::TooLong;
    return PatternCheck::Ok;
}

int zUnitRow(int32_t cnct) {
    const ZOZ::Communication::tUNIT* unit = ZOZ::Communication::zUnitOf(cnct);
    return unit ? unit->index : -1;
}

int zUnitIdRow(uint8_t em, int32_t askedCnct) {
    // An EM digit names the unit itself: '3' minus '0' gives unit code 3.
    if (em == '1' || em == '2' || em == '3' || em == '4' || em == '7') return zUnitRow(em - '0');
    return zUnitRow(askedCnct);
}

const char* zUnitIdText(uint8_t identity) {
    switch (identity) {
        case 1:
            return "IIS 1";
        case 2:
            return "SDS 2";
        case 4:
            return "SDS 1";
        case 5:
            return "IIS 2";
        case 6:
            return "EDS";
        default:
            return kUnitIdNone;
    }
}

const char* zUnitIdStatus(const uint8_t* frame, int32_t len) {
    using namespace ZOZ::Communication;
    // Index FRM_DATA must exist, so len has to exceed it.
    if (!frame || len <= FRM_DATA) return kUnitIdNone;
    return zUnitIdText(frame[FRM_DATA]);
}

}  // namespace ZOZ::Diagnostics
