/*
 * Builds the Scenario that a simulation runs from. Default fills five units with fixed versions,
 * identity codes and generated histories, and ParseScenario reads INI-style text over those
 * defaults line by line. Each key in a unit section is checked by one of the small parse helpers
 * and applied at once to the UnitConfig of every target unit. Settings that depend on other keys
 * are kept in one UnitDraft per unit and resolved only after the last line: version bytes,
 * histories and the "every time" counts. LoadScenarioFile reads a whole file and hands it to
 * ParseScenario, and GenerateHistory gives the same entries for the same node, count and seed.
 */
#include "Scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace signsim {

// Linear search of kNodes; e.g. node 7 gives 4 and node 5 gives -1.
int UnitIndex(int node) {
    for (size_t i = 0; i < kNodes.size(); ++i)
        if (kNodes[i] == node) return static_cast<int>(i);
    return -1;
}

namespace {

// SplitMix64: small, good enough, and the same on every platform.
uint64_t mix(uint64_t& state) {
    // Each call advances the state by a fixed step and scrambles the result, so a sequence depends
    // only on the starting state; repeatable histories rely on that.
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Each char is cast to unsigned char before tolower, because passing a negative char value is
// undefined.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips only spaces, tabs and CR, so files with CRLF line ends parse the same; an all-blank
// string gives an empty string.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Accepts decimal, or hex after 0x, made only of digits. Signs, spaces and a bare "0x" fail
// because every character is checked before strtoull, which would otherwise accept some of them.
// With max 255, "0xff" gives 255 and "256" fails.
bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& out) {
    if (text.empty()) return false;
    int base = 10;
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    }
    if (digits.empty()) return false;
    for (char c : digits)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c))
                         : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    // strtoull reports overflow only through errno, so errno must be cleared before the call.
    errno = 0;
    unsigned long long v = std::strtoull(digits.c_str(), nullptr, base);
    if (errno || v > max) return false;
    out = v;
    return true;
}

// Only the exact text "-1" means every time; any other value goes through parseUnsigned and is
// capped at one million.
bool parseCount(const std::string& text, int& out) {
    if (text == "-1") {
        out = -1;
        return true;
    }
    uint64_t v;
    if (!parseUnsigned(text, 1000000, v)) return false;
    out = static_cast<int>(v);
    return true;
}

// Case-insensitive: "Yes", "ON" and "1" all give true.
bool parseBool(const std::string& text, bool& out) {
    std::string t = lower(text);
    if (t == "yes" || t == "true" || t == "on" || t == "1") return out = true, true;
    if (t == "no" || t == "false" || t == "off" || t == "0") return out = false, true;
    return false;
}

// The whole text must be a number, so end must reach the terminator, and it must lie within 0 to
// 1; the negated range test also rejects NaN.
bool parseRate(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(v >= 0.0 && v <= 1.0)) return false;
    out = v;
    return true;
}

// "M.m", each part one character; a digit becomes its value unless the unit
// sends characters.
bool parseVersion(const std::string& text, std::pair<char, char>& out) {
    // Only the shape is checked here; the characters become bytes after every key has been read,
    // because version_chars may come later in the file.
    if (text.size() != 3 || text[1] != '.') return false;
    out = {text[0], text[2]};
    return true;
}

// E.g. '3' gives 3, or 0x33 when asChars is set; a non-digit such as 'b' always gives its
// character code.
uint8_t versionByte(char c, bool asChars) {
    if (!asChars && c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    return static_cast<uint8_t>(c);
}

// "YYYY-MM-DD hh:mm:ss condition id"
bool parseEntry(const std::string& text, HistoryEntry& e) {
    // The trailing %c is filled only when text follows the id, which makes the count 9 and rejects
    // the line. Each field is range-checked before narrowing so that no value wraps. The day check
    // is 1 to 31 for every month.
    unsigned y, mo, d, h, mi, s, cond, id;
    char tail;
    if (std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u %u %u %c", &y, &mo, &d, &h, &mi, &s, &cond,
                    &id, &tail) != 8)
        return false;
    if (y > 65535 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
        cond > 255 || id > 255)
        return false;
    e = {static_cast<uint16_t>(y),   static_cast<uint8_t>(mo), static_cast<uint8_t>(d),
         static_cast<uint8_t>(h),    static_cast<uint8_t>(mi), static_cast<uint8_t>(s),
         static_cast<uint8_t>(cond), static_cast<uint8_t>(id)};
    return true;
}

// What a section has said so far about one unit, before it is turned into a
// UnitConfig (some settings depend on others: characters, counts).
struct UnitDraft {
    // Raw version characters by key name, held until version_chars is known.
    std::map<std::string, std::pair<char, char>> versions;
    bool versionChars = false;
    // -1 means history_count was not given.
    int historyCount = -1;
    std::vector<HistoryEntry> entries;
    // The *Given flags record which fault keys appeared, so that the end of parsing can make a
    // fault named without its count an every-time fault.
    bool oversizeCountGiven = false, strayCountGiven = false, foreignCountGiven = false;
    bool oversizeGiven = false, strayGiven = false, foreignGiven = false;
    // holdGiven and crcOtherGiven are set only for a nonzero hold_ms or selector, so giving 0
    // leaves that fault off.
    bool holdCountGiven = false, strangerCountGiven = false, crcOtherCountGiven = false;
    bool holdGiven = false, strangerGiven = false, crcOtherGiven = false;
};

// Same order as kNodes and Scenario::units, so section i configures the unit at index i.
const char* kSectionNames[5] = {"iis1", "iis2", "sds1", "sds2", "eds"};

}  // namespace

std::vector<HistoryEntry> GenerateHistory(int node, int count, uint64_t seed) {
    std::vector<HistoryEntry> out;
    // Mixing the node into the start state gives each unit its own sequence under the same seed.
    uint64_t state = seed * 1000003ULL + static_cast<uint64_t>(node);
    // Entries run forward in time from early 2023, a few days apart.
    int dayOfYear = static_cast<int>(mix(state) % 30);
    int year = 2023;
    for (int i = 0; i < count; ++i) {
        // The calendar has 12 months of 30 days. Each entry moves 1 to 9 days on and wraps at 360
        // into the next year; e.g. day 355 plus 7 gives 362, which becomes day 2 of the next year,
        // shown as month 1, day 3.
        dayOfYear += 1 + static_cast<int>(mix(state) % 9);
        if (dayOfYear >= 360) {
            dayOfYear -= 360;
            ++year;
        }
        // The number and order of mix calls for each entry fix the output for a seed; changing
        // either changes every later entry.
        HistoryEntry e;
        e.year = static_cast<uint16_t>(year);
        e.month = static_cast<uint8_t>(dayOfYear / 30 + 1);
        e.day = static_cast<uint8_t>(dayOfYear % 30 + 1);
        e.hour = static_cast<uint8_t>(mix(state) % 24);
        e.minute = static_cast<uint8_t>(mix(state) % 60);
        e.second = static_cast<uint8_t>(mix(state) % 60);
        // About one entry in four gets condition 2 and the rest get 1; paramId lies in 0 to 23.
        e.condition = static_cast<uint8_t>(mix(state) % 4 == 0 ? 2 : 1);
        e.paramId = static_cast<uint8_t>(mix(state) % 24);
        out.push_back(e);
    }
    return out;
}

Scenario Scenario::Default() {
    Scenario sc;
    // Identity codes the units report in their I/O status.
    const uint8_t ids[5] = {1, 5, 4, 2, 6};
    const Version apps[5] = {{2, 3}, {2, 3}, {2, 3}, {2, 2}, {1, 8}};
    for (size_t i = 0; i < 5; ++i) {
        // Unit i gets node kNodes[i] and uses that node number as its equipment code. Its history
        // grows by three entries per index, from 28 to 40, all generated from the default seed.
        UnitConfig& u = sc.units[i];
        u.node = kNodes[i];
        u.app = apps[i];
        u.boot = {1, 1};
        u.iisData = {3, 0};
        u.sdsData = {2, 4};
        u.edsData = {1, 6};
        u.unitId = ids[i];
        u.equipmentCode = static_cast<uint8_t>(kNodes[i]);
        u.history = GenerateHistory(u.node, 28 + 3 * static_cast<int>(i), sc.seed);
    }
    return sc;
}

std::optional<Scenario> ParseScenario(const std::string& text, const std::string& source,
                                      std::string* error) {
    // Parsing starts from the defaults, so a key that is left out keeps its default value, and
    // later keys overwrite earlier ones in file order.
    Scenario sc = Scenario::Default();
    sc.source = source;
    // One draft per unit, indexed like sc.units.
    std::array<UnitDraft, 5> drafts;
    bool seedGiven = false;

    std::string section;  // lower case; "" before the first header
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Every error ends parsing at once. lineNo is captured by reference, so the message names the
    // line being read.
    auto fail = [&](const std::string& why) -> std::optional<Scenario> {
        if (error) *error = source + ":" + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };

    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw);
        // A comment line must start, after trimming, with ';' or '#'.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.back() != ']') return fail("section header without ']'");
            // Section names are case-insensitive, so "[ SDS1 ]" selects sds1; an empty "[]" fails
            // as unknown.
            section = lower(trim(line.substr(1, line.size() - 2)));
            bool known = section == "network" || section == "all";
            for (const char* n : kSectionNames)
                known = known || section == n;
            if (!known) return fail("unknown section [" + section + "]");
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected key = value");
        std::string key = lower(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        // An inline comment needs a space before its ';', so a ';' inside a value with no space
        // before it stays part of the value.
        if (size_t c = value.find(" ;"); c != std::string::npos) value = trim(value.substr(0, c));
        if (key.empty()) return fail("key missing before '='");
        // Keys before the first header have no target.
        if (section.empty()) return fail("key '" + key + "' outside a section");
        auto bad = [&](const std::string& what) {
            return fail("bad value '" + value + "' for " + key + " (" + what + ")");
        };

        if (section == "network") {
            uint64_t v;
            if (key == "seed") {
                // Giving a seed, even the default one, regenerates every history that no entry or
                // history_count sets.
                if (!parseUnsigned(value, UINT64_MAX, v)) return bad("a number");
                sc.seed = v;
                seedGiven = true;
            } else if (key == "bit_rate") {
                // 0 is allowed and means an instant channel.
                if (!parseUnsigned(value, 100000000, v)) return bad("bit/s, 0 for instant");
                sc.bitRate = static_cast<uint32_t>(v);
            } else {
                return fail("unknown key '" + key + "' in [network]");
            }
            continue;
        }

        // A unit key applies to one unit, or to all five from [all].
        std::vector<size_t> targets;
        for (size_t i = 0; i < 5; ++i)
            if (section == "all" || section == kSectionNames[i]) targets.push_back(i);

        uint64_t v = 0;
        bool b = false;
        double r = 0;
        int n = 0;
        std::pair<char, char> ver;
        HistoryEntry entry;
        // Applies fn to the config and draft of every target. The lambdas capture by reference, so
        // each branch parses into v, b, r, n, ver or entry before calling each.
        auto each = [&](auto fn) {
            for (size_t i : targets)
                fn(sc.units[i], drafts[i]);
        };
        if (key == "app_version" || key == "boot_version" || key == "iis_data_version" ||
            key == "sds_data_version" || key == "eds_data_version") {
            if (!parseVersion(value, ver)) return bad("major.minor, one character each");
            // Versions are held in the draft and converted at the end.
            each([&](UnitConfig&, UnitDraft& d) { d.versions[key] = ver; });
        } else if (key == "version_chars") {
            if (!parseBool(value, b)) return bad("yes or no");
            each([&](UnitConfig&, UnitDraft& d) { d.versionChars = b; });
        } else if (key == "unit_id" || key == "equipment_code" || key == "self_test_result" ||
                   key == "stray_byte" || key == "crc_other_selector") {
            // stray_byte marks the stray fault as named for any value, but crc_other_selector does
            // so only for a nonzero selector.
            if (!parseUnsigned(value, 255, v)) return bad("0 to 255");
            auto byte = static_cast<uint8_t>(v);
            each([&](UnitConfig& u, UnitDraft& d) {
                if (key == "unit_id") u.unitId = byte;
                if (key == "equipment_code") u.equipmentCode = byte;
                if (key == "self_test_result") u.selfTestResult = byte;
                if (key == "stray_byte") u.faults.strayByte = byte, d.strayGiven = true;
                if (key == "crc_other_selector")
                    u.faults.crcOtherSelector = byte, d.crcOtherGiven = byte != 0;
            });
        } else if (key == "response_ms" || key == "self_test_ms" || key == "crc_ms" ||
                   key == "erase_ms" || key == "write_ms" || key == "complete_ms" ||
                   key == "delay_ms" || key == "hold_ms" || key == "restart_ms") {
            // At most one hour. Only a nonzero hold_ms counts as naming the hold fault.
            if (!parseUnsigned(value, 3600000, v)) return bad("milliseconds up to 3600000");
            auto ms = static_cast<uint32_t>(v);
            each([&](UnitConfig& u, UnitDraft& d) {
                if (key == "response_ms") u.responseMs = ms;
                if (key == "self_test_ms") u.selfTestMs = ms;
                if (key == "crc_ms") u.crcMs = ms;
                if (key == "erase_ms") u.eraseMs = ms;
                if (key == "write_ms") u.writeMs = ms;
                if (key == "complete_ms") u.completeMs = ms;
                if (key == "delay_ms") u.faults.delayMs = ms;
                if (key == "restart_ms") u.faults.restartMs = ms;
                if (key == "hold_ms") u.faults.holdMs = ms, d.holdGiven = ms != 0;
            });
        } else if (key == "preload" || key == "absent" || key == "no_final_status") {
            if (!parseBool(value, b)) return bad("yes or no");
            each([&](UnitConfig& u, UnitDraft&) {
                if (key == "preload") u.preload = b;
                if (key == "absent") u.faults.absent = b;
                if (key == "no_final_status") u.faults.noFinalStatus = b;
            });
        } else if (key == "history_count") {
            // history_count has no effect for a unit whose history is given by entry lines.
            if (!parseUnsigned(value, 10000, v)) return bad("0 to 10000");
            each([&](UnitConfig&, UnitDraft& d) { d.historyCount = static_cast<int>(v); });
        } else if (key == "entry") {
            if (!parseEntry(value, entry)) return bad("YYYY-MM-DD hh:mm:ss condition parameter-id");
            // Entries are appended in file order. An entry in [all] goes to every unit, so entries
            // from [all] and from a unit section both end up in that unit's list.
            each([&](UnitConfig&, UnitDraft& d) { d.entries.push_back(entry); });
        } else if (key == "bcc_error_rate" || key == "drop_rate") {
            if (!parseRate(value, r)) return bad("a probability from 0 to 1");
            each([&](UnitConfig& u, UnitDraft&) {
                (key == "drop_rate" ? u.faults.dropRate : u.faults.bccErrorRate) = r;
            });
        } else if (key == "nak_requests" || key == "lose_acks" || key == "oversize_count" ||
                   key == "stray_count" || key == "foreign_em_count" || key == "hold_count" ||
                   key == "duplicate_count" || key == "stranger_count" ||
                   key == "crc_other_count" || key == "repeat_first_block" ||
                   key == "silent_after") {
            // Giving a count, even 0, overrides the every-time default that naming the matching
            // fault would otherwise bring.
            if (!parseCount(value, n)) return bad("a count, or -1 for always");
            each([&](UnitConfig& u, UnitDraft& d) {
                if (key == "nak_requests") u.faults.nakRequests = n;
                if (key == "lose_acks") u.faults.loseAcks = n;
                if (key == "oversize_count")
                    u.faults.oversizeCount = n, d.oversizeCountGiven = true;
                if (key == "stray_count") u.faults.strayCount = n, d.strayCountGiven = true;
                if (key == "foreign_em_count")
                    u.faults.foreignCount = n, d.foreignCountGiven = true;
                if (key == "hold_count") u.faults.holdCount = n, d.holdCountGiven = true;
                if (key == "duplicate_count") u.faults.duplicateCount = n;
                if (key == "stranger_count")
                    u.faults.strangerCount = n, d.strangerCountGiven = true;
                if (key == "crc_other_count")
                    u.faults.crcOtherCount = n, d.crcOtherCountGiven = true;
                if (key == "repeat_first_block") u.faults.repeatFirstBlock = n;
                if (key == "silent_after") u.faults.silentAfter = n;
            });
        } else if (key == "oversize_len") {
            // An oversize length must exceed 500, so 500 itself is rejected.
            if (!parseUnsigned(value, 65535, v) || v <= 500) return bad("501 to 65535");
            each([&](UnitConfig& u, UnitDraft& d) {
                u.faults.oversizeLen = static_cast<uint16_t>(v);
                d.oversizeGiven = true;
            });
        } else if (key == "stranger") {
            // The node must be one of kNodes, which UnitIndex checks.
            if (!parseUnsigned(value, 255, v) || UnitIndex(static_cast<int>(v)) < 0)
                return bad("node of another unit: 1, 2, 3, 4 or 7");
            each([&](UnitConfig& u, UnitDraft& d) {
                u.faults.strangerNode = static_cast<int>(v);
                d.strangerGiven = true;
            });
        } else if (key == "foreign_em") {
            if (!parseUnsigned(value, 255, v) || UnitIndex(static_cast<int>(v)) < 0)
                return bad("node of another unit: 1, 2, 3, 4 or 7");
            each([&](UnitConfig& u, UnitDraft& d) {
                u.faults.foreignNode = static_cast<int>(v);
                d.foreignGiven = true;
            });
        } else if (key == "version_node") {
            // 0 is rejected.
            if (!parseUnsigned(value, 255, v) || v == 0) return bad("1 to 255");
            each(
                [&](UnitConfig& u, UnitDraft&) { u.faults.versionNode = static_cast<uint8_t>(v); });
        } else if (key == "stall_after_block") {
            if (!parseUnsigned(value, 32767, v)) return bad("a block number");
            each(
                [&](UnitConfig& u, UnitDraft&) { u.faults.stallAfterBlock = static_cast<int>(v); });
        } else {
            return fail("unknown key '" + key + "' in [" + section + "]");
        }
    }

    // Drafts are resolved only now, once every key in the file is known.
    for (size_t i = 0; i < 5; ++i) {
        UnitConfig& u = sc.units[i];
        UnitDraft& d = drafts[i];
        // A given version is converted by the unit's version_chars. A default version is left as
        // bytes unless the unit sends characters; then values 0 to 9 become their digits, e.g. the
        // default app 2.3 becomes '2','3'.
        auto setVersion = [&](const char* key, Version& target) {
            auto it = d.versions.find(key);
            if (it != d.versions.end()) {
                target = {versionByte(it->second.first, d.versionChars),
                          versionByte(it->second.second, d.versionChars)};
            } else if (d.versionChars) {
                // Defaults are digits; a unit that sends characters sends them as characters.
                auto ch = [](uint8_t x) { return static_cast<uint8_t>(x <= 9 ? '0' + x : x); };
                target = {ch(target.major), ch(target.minor)};
            }
        };
        setVersion("app_version", u.app);
        setVersion("boot_version", u.boot);
        setVersion("iis_data_version", u.iisData);
        setVersion("sds_data_version", u.sdsData);
        setVersion("eds_data_version", u.edsData);
        // Priority: explicit entries, then history_count, then a given seed. With only a seed, the
        // regenerated history keeps its current length; with none of these the default history
        // stays.
        if (!d.entries.empty())
            u.history = d.entries;
        else if (d.historyCount >= 0 || seedGiven)
            u.history = GenerateHistory(
                u.node, d.historyCount >= 0 ? d.historyCount : static_cast<int>(u.history.size()),
                sc.seed);
        // A fault named without a count is on for every answer.
        if (d.oversizeGiven && !d.oversizeCountGiven) u.faults.oversizeCount = -1;
        if (d.strayGiven && !d.strayCountGiven) u.faults.strayCount = -1;
        if (d.foreignGiven && !d.foreignCountGiven) u.faults.foreignCount = -1;
        if (d.holdGiven && !d.holdCountGiven) u.faults.holdCount = -1;
        if (d.strangerGiven && !d.strangerCountGiven) u.faults.strangerCount = -1;
        if (d.crcOtherGiven && !d.crcOtherCountGiven) u.faults.crcOtherCount = -1;
    }
    return sc;
}

std::optional<Scenario> LoadScenarioFile(const std::string& path, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = path + ":0: cannot open the scenario file";
        return std::nullopt;
    }
    std::ostringstream text;
    text << f.rdbuf();
    // Only a hard read error stops here.
    if (f.bad()) {
        if (error) *error = path + ":0: cannot read the scenario file";
        return std::nullopt;
    }
    return ParseScenario(text.str(), path, error);
}

}  // namespace signsim
