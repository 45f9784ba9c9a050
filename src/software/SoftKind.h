#pragma once

// The five kinds of software set, where each lives in the software store,
// and where its data go in the download image.

#include <cstdint>
#include <string>
#include <vector>

namespace ZOZ {

inline constexpr int kSoftKindMin = 1;
inline constexpr int kSoftKindMax = 5;

// Every stored version is listed under this one part number.
inline constexpr const char* kStorePartNo = "ZUNSIGN10xx";
// The download screen reads a version back out of a 6-character column.
inline constexpr int kMaxVersionLen = 6;

struct tSOFT_KIND {
    int FilePtn;         // 1 application, 2 boot, 3 IIS, 4 SDS, 5 EDS data
    const char* folder;  // kind folder in the store
    const char* displayName;
    int fileCount;         // 2 for the application, else 1
    const char* files[2];  // file names within the set folder
    int32_t regionStart;   // image offset of region 0 (load address - 0x400000)
    int32_t parseBase;     // S-record address that lands on the region start
    int32_t crcLen;        // bytes covered by the CRC from the region start
};

// Which software of a unit: its application, its boot software or its data.
enum class SoftPart { Application, Boot, Data };

// The kind (FilePtn) of a unit's part: 1 or 2 for every unit; for Data the
// unit's data kind, 3 (IIS1, IIS2), 4 (SDS1, SDS2) or 5 (EDS). 0 for a code
// that is no unit. The download screen, the CRC screen, zozctl and the
// survey all read the store and the PC's sets by it.
int zSoftKindFor(int32_t cnct, SoftPart part);

// The row of kind `FilePtn`, or nullptr for a number outside 1..5.
const tSOFT_KIND* zSoftKind(int FilePtn);

// <root>/<kind folder>; empty for an unknown kind.
std::string zStoreKindFolder(const std::string& root, int FilePtn);

// <root>/<kind folder>/<version>; empty for an unknown kind.
std::string zStoreSetFolder(const std::string& root, int FilePtn, const std::string& version);

// The versions stored for a kind: the names of the sub-folders of its kind
// folder, whatever they hold, sorted by name; names outside printable ASCII
// are left out. A missing or unreadable folder lists nothing.
std::vector<std::string> zListStoreVersions(const std::string& root, int FilePtn);

}  // namespace ZOZ
