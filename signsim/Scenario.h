#pragma once

// What the simulated sign network looks like: the channel, the five units and
// the faults each of them shows. Read from an INI file (see README.md) or
// taken from the defaults.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace signsim {

inline constexpr std::array<int, 5> kNodes = {1, 2, 3, 4, 7};

// Index 0-4 of a node in kNodes, -1 for a node that is no unit.
int UnitIndex(int node);

// Faults of one unit. Counters ("next N") count down as the unit uses them;
// -1 means "every time" for the counters that allow it.
struct Faults {
    bool absent = false;           // the unit hears nothing and says nothing
    uint32_t delayMs = 0;          // added to every answer
    int nakRequests = 0;           // NAK the next N request frames instead of serving them
    double bccErrorRate = 0.0;     // chance that an answer frame carries a wrong BCC
    double dropRate = 0.0;         // chance that an answer (frame or control byte) is lost
    int loseAcks = 0;              // the next N ACKs from the ZOZ never reach the unit
    uint16_t oversizeLen = 0;      // a junk frame with this LEN goes before ...
    int oversizeCount = 0;         // ... the next N answers (-1: every answer)
    uint8_t strayByte = 0x07;      // a lone control byte that goes before ...
    int strayCount = 0;            // ... the next N answers (-1: every answer)
    int foreignNode = 0;           // answers carry the EM of this node instead ...
    int foreignCount = 0;          // ... in the next N answer frames (-1: every one)
    int stallAfterBlock = 0;       // download: blocks after this number get no answer
    bool noFinalStatus = false;    // download: the "completed" status frame never comes
    uint8_t versionNode = 6;       // NODE byte of every version answer (6: the whole answer)
    uint32_t holdMs = 0;           // the next N answer frames are held back this long ...
    int holdCount = 0;             // ... on top of any delay (-1: every one)
    int duplicateCount = 0;        // the next N answer frames go out twice (-1: every one)
    int strangerNode = 0;          // a copy of the answer as this other unit's goes before ...
    int strangerCount = 0;         // ... the next N answer frames (-1: every one)
    uint8_t crcOtherSelector = 0;  // the CRC answer for this selector goes before ...
    int crcOtherCount = 0;         // ... the next N CRC answers (-1: every one)
    int repeatFirstBlock = 0;      // block 1 of the next N historical logs goes out twice,
                                   // the first ACK after it lost
    int silentAfter = 0;           // the unit serves N requests, then hears nothing (0: never)
    uint32_t restartMs = 0;        // download: after "completed" the unit restarts, hearing
                                   // nothing for this long (0: it carries on at once)
};

// One entry of a unit's historical log.
struct HistoryEntry {
    uint16_t year = 2024;
    uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    uint8_t condition = 1;  // 1 failure, 2 exception
    uint8_t paramId = 0;
};

// A version as sent in the version answers: two bytes, major and minor.
struct Version {
    uint8_t major = 1, minor = 0;
};

struct UnitConfig {
    int node = 0;
    Version app, boot, iisData, sdsData, edsData;
    uint8_t unitId = 0;         // identity in the I/O status answer
    uint8_t equipmentCode = 0;  // code in the historical and self-test answers
    uint32_t responseMs = 5;    // time the unit takes to answer anything
    uint32_t selfTestMs = 1500;
    uint8_t selfTestResult = 0;
    uint32_t crcMs = 300;
    uint32_t eraseMs = 300;     // last block -> "erasing"
    uint32_t writeMs = 400;     // "erasing" -> "writing"
    uint32_t completeMs = 300;  // "writing" -> "completed"
    bool preload = true;        // areas hold some software at start rather than all 0xFF
    std::vector<HistoryEntry> history;
    Faults faults;
};

struct Scenario {
    std::string source = "(defaults)";
    uint64_t seed = 1;
    uint32_t bitRate = 78125;  // bit/s of the channel; 0 = instant
    std::array<UnitConfig, 5> units;

    // Five healthy units with realistic versions and a few dozen log entries each.
    static Scenario Default();

    UnitConfig& Unit(int node) { return units.at(static_cast<size_t>(UnitIndex(node))); }
    const UnitConfig& Unit(int node) const {
        return units.at(static_cast<size_t>(UnitIndex(node)));
    }
};

// Parses scenario text; `source` names it in error messages. On failure returns
// nothing and puts "source:line: reason" into `error`.
std::optional<Scenario> ParseScenario(const std::string& text, const std::string& source,
                                      std::string* error);
std::optional<Scenario> LoadScenarioFile(const std::string& path, std::string* error);

// The generated log of a unit: `count` entries, repeatable from `seed`.
std::vector<HistoryEntry> GenerateHistory(int node, int count, uint64_t seed);

}  // namespace signsim
