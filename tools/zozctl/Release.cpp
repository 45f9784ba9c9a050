/*
 * Reads a release INI file into parts and checks, before any download, that each named set in the
 * software store can be used. ParseRelease walks the profile's entries in file order and tracks
 * the current section. It refuses repeated sections and keys and unknown names, and makes one
 * ReleasePart for each valid Application, Boot or Data key. It then sorts the parts into car order
 * and the problems by line. CheckReleaseSets fills in each part's folder and CRC, judging each
 * distinct set only once. CutShortReason and FirstCutShortFile check the set's record files record
 * by record, because the image parsers accept truncated files.
 */
#include "Release.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "link/Units.h"
#include "software/SetDownloadData.h"
#include "software/SoftStore.h"
#include "software/zSoftImage.h"

namespace zozctl {

namespace fs = std::filesystem;
using namespace ZOZ;
using namespace ZOZ::Communication;

namespace {

// The comparison ignores case, so [release], NAME= and boot= all match.
bool Same(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

struct KeyOfPart {
    const char* key;
    SoftPart part;
};
constexpr KeyOfPart kPartKeys[] = {
    {"Application", SoftPart::Application},
    {"Boot", SoftPart::Boot},
    {"Data", SoftPart::Data},
};

// Sort rank within one unit: application 0, boot 1, data 2.
int PartOrder(SoftPart p) {
    return p == SoftPart::Application ? 0 : p == SoftPart::Boot ? 1 : 2;
}

// Gives the value of one hex digit in either case, or -1 for any other character; for example 'b'
// gives 11.
int HexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

// The bytes of a record's hexadecimal text, or nothing when it is not
// hexadecimal throughout.
std::optional<std::vector<int>> HexBytes(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    std::vector<int> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For example "1F" gives 1*16+15 = 31.
        bytes.push_back(hi * 16 + lo);
    }
    return bytes;
}

}  // namespace

std::string CutShortReason(const std::string& text, bool intelHex) {
    // The parsers skip what they cannot read, so a file that lost its tail
    // (an interrupted copy) still yields an image and a CRC: only the records
    // themselves tell. Every record must be whole (its count and checksum
    // right) and the file must end with its end record.
    int number = 0;
    // ended reflects only the most recent record, so a data record after an end record makes the
    // file count as cut short again.
    bool ended = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        // Trailing CR, spaces and tabs are stripped, so CRLF files read the same. Blank lines
        // still advance number, so reported line numbers match the file.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        const std::string at = "line " + std::to_string(number);
        std::optional<std::vector<int>> bytes;
        if (intelHex) {
            if (line.front() != ':') continue;
            bytes = HexBytes(line.substr(1));
            // An Intel HEX record holds the count, two address bytes, the type, the data and the
            // checksum, so a whole record has count+5 bytes; a count of 0x10 needs 21.
            if (!bytes || bytes->size() < 5 ||
                static_cast<size_t>((*bytes)[0]) + 5 != bytes->size())
                return at + " is a damaged record";
            int sum = 0;
            for (int b : *bytes)
                sum += b;
            // All the bytes, checksum included, must sum to zero modulo 256.
            if (sum & 0xFF) return at + " has a wrong checksum";
            ended = (*bytes)[3] == 0x01;
        } else {
            if (line.size() < 2 || line[0] != 'S' || HexDigit(line[1]) < 0) continue;
            bytes = HexBytes(line.substr(2));
            // After the S-record type, the first byte counts the bytes that follow it, so a whole
            // record has count+1 bytes.
            if (!bytes || bytes->size() < 2 ||
                static_cast<size_t>((*bytes)[0]) + 1 != bytes->size())
                return at + " is a damaged record";
            int sum = 0;
            for (int b : *bytes)
                sum += b;
            // The checksum complements the sum of the other bytes, so all the bytes together sum
            // to 0xFF modulo 256.
            if ((sum & 0xFF) != 0xFF) return at + " has a wrong checksum";
            ended = line[1] == '7' || line[1] == '8' || line[1] == '9';
        }
    }
    // An empty file, or one with only blank or non-record lines, has no end record and is reported
    // with its line count.
    return ended ? "" : "no end record after line " + std::to_string(number);
}

std::string FirstCutShortFile(const _tCRC_INFO& info, int fileCount) {
    for (int i = 0; i < fileCount; ++i) {
        const std::string& file = info.strFile[i];
        std::error_code ec;
        // What cannot be read as a file the image reader reports, with its reason.
        if (!fs::is_regular_file(file, ec)) continue;
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // Only a .NRI ending, in any case, selects Intel HEX; every other file is read as
        // S-records.
        const bool intelHex =
            file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".NRI") == 0;
        if (std::string why = CutShortReason(text, intelHex); !why.empty())
            return file + " is cut short (" + why + ")";
    }
    return "";
}

std::string ProblemText(const std::string& file, const ReleaseProblem& p) {
    return file + (p.line > 0 ? ":" + std::to_string(p.line) : std::string()) + ": " + p.reason;
}

const char* PartWord(SoftPart part) {
    return part == SoftPart::Application ? "application" : part == SoftPart::Boot ? "boot" : "data";
}

std::vector<ReleaseProblem> ParseRelease(const platform::ProfileFile& profile, Release& release) {
    std::vector<ReleaseProblem> problems;
    // The release is cleared first, so parsing into a used object starts afresh; file is kept.
    release.name.clear();
    release.nameLine = 0;
    release.parts.clear();

    for (const auto& [line, text] : profile.OtherLines())
        problems.push_back({line, "neither a [section] nor a key=value line: " + text});

    // The reader takes the first of two sections or keys of one name and
    // passes over the second: in a release that would drop a part unseen.
    std::map<std::string, int> sectionsSeen;  // upper-case name -> line
    // Keys are recorded per upper-cased section and key. Boot in [IIS1] therefore clashes with
    // BOOT in [iis1], but Boot in two different units does not.
    std::map<std::pair<std::string, std::string>, int> keysSeen;
    int releaseLine = 0;
    const tUNIT* unit = nullptr;
    bool inRelease = false, known = false;
    auto upper = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    for (const platform::ProfileFile::Entry& e : profile.Entries()) {
        const std::string section = upper(e.section);
        if (e.key.empty()) {
            auto [it, fresh] = sectionsSeen.emplace(section, e.line);
            // Every section header resets inRelease, unit and known, so a key always belongs to
            // the latest header.
            inRelease = Same(e.section, "Release");
            unit = inRelease ? nullptr : zUnitByName(e.section);
            // A node number is no section name: the file names units as the car does.
            if (unit && e.section.size() == 1) unit = nullptr;
            known = inRelease || unit;
            if (!fresh) {
                problems.push_back({e.line, "[" + e.section + "] is given twice (first on line " +
                                                std::to_string(it->second) + ")"});
                // All the keys of a repeated section are skipped, because the reader would not use
                // them.
                known = false;  // its keys would be passed over
            } else if (!known) {
                problems.push_back({e.line, "unknown section [" + e.section +
                                                "]: [Release] or a unit, IIS1, IIS2, SDS1, SDS2 "
                                                "or EDS"});
            }
            if (inRelease && fresh) releaseLine = e.line;
            continue;
        }
        // Keys under a refused section add no further problems, so the section's fault is reported
        // once.
        if (!known) continue;  // already refused as a whole
        auto [kit, kfresh] = keysSeen.emplace(std::make_pair(section, upper(e.key)), e.line);
        // A repeated key is reported against its first line and skipped, and the first value stays
        // in effect.
        if (!kfresh) {
            problems.push_back({e.line, e.key + " is given twice in [" + e.section +
                                            "] (first on line " + std::to_string(kit->second) +
                                            ")"});
            continue;
        }
        if (inRelease) {
            if (!Same(e.key, "Name")) {
                problems.push_back({e.line, "unknown key " + e.key + " in [Release]: only Name"});
            } else if (e.value.empty()) {
                problems.push_back({e.line, "Name is empty"});
            } else {
                release.name = e.value;
                release.nameLine = e.line;
            }
            continue;
        }
        const KeyOfPart* kp = nullptr;
        for (const KeyOfPart& k : kPartKeys)
            if (Same(e.key, k.key)) kp = &k;
        if (!kp) {
            problems.push_back({e.line, "unknown key " + e.key + " in [" + e.section +
                                            "]: Application, Boot or Data"});
            continue;
        }
        if (e.value.empty()) {
            problems.push_back({e.line, std::string(kp->key) +
                                            " names no version (leave the line out to leave "
                                            "the part as it is)"});
            continue;
        }
        if (std::string why = zCheckVersionName(e.value); !why.empty()) {
            problems.push_back({e.line, "version " + e.value + ": " + why});
            continue;
        }
        ReleasePart p;
        // unit is non-null here: known held, and the [Release] branch has already continued.
        p.unit = unit->cnct;
        p.part = kp->part;
        p.kind = zSoftKindFor(unit->cnct, kp->part);
        p.version = e.value;
        p.line = e.line;
        release.parts.push_back(std::move(p));
    }
    if (!releaseLine)
        problems.push_back({0, "no [Release] section with the release's Name"});
    else if (release.name.empty() && release.nameLine == 0) {
        // An empty or repeated Name= was already reported, so only a [Release] with no Name key at
        // all gets this problem.
        bool nameGiven = false;
        for (const auto& [k, line] : keysSeen)
            nameGiven = nameGiven || (k.first == "RELEASE" && k.second == "NAME");
        if (!nameGiven) problems.push_back({releaseLine, "[Release] has no Name"});
    }
    // This problem is added only when nothing else is wrong, so a file whose parts were all
    // refused lists those reasons alone.
    if (release.parts.empty() && problems.empty())
        problems.push_back({0, "names no part of any unit"});

    // Parts are sorted by the unit's index, then application, boot, data.
    std::stable_sort(release.parts.begin(), release.parts.end(),
                     [](const ReleasePart& a, const ReleasePart& b) {
                         const int ua = zUnitOf(a.unit)->index, ub = zUnitOf(b.unit)->index;
                         return ua != ub ? ua < ub : PartOrder(a.part) < PartOrder(b.part);
                     });
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const ReleaseProblem& a, const ReleaseProblem& b) { return a.line < b.line; });
    return problems;
}

std::vector<ReleaseProblem> ReadRelease(const std::string& path, Release& release) {
    release.file = path;
    std::error_code ec;
    // A folder is refused before loading.
    if (fs::is_directory(path, ec)) return {{0, "is a folder, not a release file"}};
    std::optional<platform::ProfileFile> profile = platform::ProfileFile::Load(path);
    if (!profile) return {{0, "cannot be read"}};
    return ParseRelease(*profile, release);
}

std::vector<ReleaseProblem> CheckReleaseSets(Release& release, const std::string& storeRoot,
                                             _tCRC_INFO& info, tSOFT_DOWN_STORE& scratch) {
    std::vector<ReleaseProblem> problems;
    // Units of a car share sets: each is read once, its verdict given once per line.
    struct Verdict {
        std::optional<uint16_t> crc;
        std::string reason;
    };
    std::map<std::pair<int, std::string>, Verdict> verdicts;
    const std::atomic<int32_t> quiet{0};
    for (ReleasePart& p : release.parts) {
        const tSOFT_KIND* kind = zSoftKind(p.kind);
        p.setFolder = zStoreSetFolder(storeRoot, p.kind, p.version);
        const std::string what = std::string(kind->displayName) + " " + p.version;
        // Verdicts are keyed by kind and version. A set shared by several units is checked once,
        // and each part that names it still gets the problem on its own line.
        auto [it, fresh] = verdicts.emplace(std::make_pair(p.kind, p.version), Verdict{});
        Verdict& v = it->second;
        if (fresh) {
            // The checks stop at the first failure, in this order: store folder, files present,
            // files whole, no parse running, image and CRC, and fit in the download store.
            if (!zStoreVersionExists(storeRoot, p.kind, p.version)) {
                v.reason = what + " is not in the store (no folder " + p.setFolder + ")";
            } else if (!zDownloadFileCheck(info, p.setFolder, 1, p.kind)) {
                std::string missing;
                // zDownloadFileCheck has filled info.strFile, and the first listed file that does
                // not exist is named.
                for (int i = 0; i < kind->fileCount && missing.empty(); ++i)
                    if (!fs::exists(info.strFile[i])) missing = info.strFile[i];
                v.reason = what + " is not whole: " + missing + " is missing";
            } else if (std::string cut = FirstCutShortFile(info, kind->fileCount); !cut.empty()) {
                v.reason = what + " is not whole: " + cut;
            } else if (zSoftParseRunning()) {
                v.reason = std::string(kParseBusyMsg);
            } else if (!zCheckCRC(info, quiet, p.kind)) {
                v.reason = what + " cannot be read into an image (" + kSetUnusableMsg + ")";
            } else if (!SetDownloadData(info, scratch, p.kind).ok) {
                v.reason = what + " does not fit the download store";
            } else {
                // info is overwritten by the next set checked, so the CRC is kept in the verdict.
                v.crc = info.wCRC;
            }
        }
        if (v.crc)
            p.setCrc = *v.crc;
        else
            problems.push_back({p.line, v.reason});
    }
    return problems;
}

}  // namespace zozctl
