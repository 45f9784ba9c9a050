/*
 * Maps the software kind numbers 1 to 5 to the rows of a fixed table, then builds the store's
 * folder paths and lists stored versions from those rows. zStoreSetFolder builds on
 * zStoreKindFolder, and zListStoreVersions reads the kind folder it gives. An unknown kind yields
 * nullptr, an empty path or an empty list at every step, so callers test one result.
 */
#include "SoftKind.h"

#include "link/ComDefs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "software/SoftStore.h"

namespace fs = std::filesystem;

namespace ZOZ {
namespace {

// clang-format off
const tSOFT_KIND kKinds[] = {
    {1, "SIGNAPP",  "SIGN Application", 2, {"qm37app.mot", "ORVA_SN.NRI"}, 0,       0x200000, 0x28000},
    {2, "SIGNBOOT", "SIGN Boot",        1, {"QM37Boot.mot", nullptr},      0,       0,        0x20000},
    {3, "SIGNIIS",  "SIGN IIS Data",    1, {"FONT.mot", nullptr},          0xC0000, 0,        0x20000},
    {4, "SIGNSDS",  "SIGN SDS Data",    1, {"SDS.mot", nullptr},           0x80000, 0,        0x20000},
    {5, "SIGNEDS",  "SIGN EDS Data",    1, {"EDS.mot", nullptr},           0x40000, 0,        0x20000},
};
// clang-format on

}  // namespace

const tSOFT_KIND* zSoftKind(int FilePtn) {
    if (FilePtn < kSoftKindMin || FilePtn > kSoftKindMax) return nullptr;
    // The table rows run in kind order, so FilePtn 3 selects kKinds[2], the IIS row with region
    // start 0xC0000.
    return &kKinds[FilePtn - 1];
}

std::string zStoreKindFolder(const std::string& root, int FilePtn) {
    const tSOFT_KIND* kind = zSoftKind(FilePtn);
    if (!kind) return {};
    return (fs::path(root) / kind->folder).string();
}

std::string zStoreSetFolder(const std::string& root, int FilePtn, const std::string& version) {
    std::string kindFolder = zStoreKindFolder(root, FilePtn);
    if (kindFolder.empty()) return {};
    return (fs::path(kindFolder) / version).string();
}

std::vector<std::string> zListStoreVersions(const std::string& root, int FilePtn) {
    std::vector<std::string> versions;
    std::string kindFolder = zStoreKindFolder(root, FilePtn);
    if (kindFolder.empty()) return versions;
    std::error_code ec;
    // An unopenable folder sets ec before the first pass, and a failed step ends the walk, keeping
    // the names already collected.
    for (fs::directory_iterator it(kindFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirEc;
        // A failed type query counts as not a directory, so such an entry is skipped rather than
        // ending the listing.
        if (!it->is_directory(dirEc)) continue;
        // A folder named outside printable ASCII (put there by hand) would
        // be cut mid-character in its row: it is not offered.
        std::string name = it->path().filename().string();
        if (zIsPrintableAscii(name)) versions.push_back(std::move(name));
    }
    // Directory order differs between file systems; a sorted list reads the same everywhere.
    std::sort(versions.begin(), versions.end());
    return versions;
}

int zSoftKindFor(int32_t cnct, SoftPart part) {
    const Communication::tUNIT* unit = Communication::zUnitOf(cnct);
    // A code that is no unit gives 0 for every part, Application and Boot included.
    if (!unit) return 0;
    switch (part) {
        case SoftPart::Application:
            return 1;
        case SoftPart::Boot:
            return 2;
        case SoftPart::Data:
            return unit->dataKind;
    }
    // Reached only for a SoftPart value outside its three enumerators.
    return 0;
}

}  // namespace ZOZ
