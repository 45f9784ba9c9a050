#include "SoftStore.h"

#include <filesystem>
#include <system_error>

#include "software/SoftKind.h"

namespace fs = std::filesystem;

namespace ZOZ {

std::string zCheckVersionName(const std::string& version) {
    if (version.empty()) return "the version is empty";
    if (static_cast<int>(version.size()) > kMaxVersionLen)
        return "the version \"" + version + "\" is longer than 6 characters";
    if (version == "." || version == "..")
        return "the version \"" + version + "\" is no folder name";
    for (char c : version) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            return "the version \"" + version + "\" holds a character a folder name cannot hold";
    }
    if (version.front() == ' ' || version.back() == ' ')
        return "the version \"" + version + "\" begins or ends with a blank";
    return {};
}

bool zStoreVersionExists(const std::string& storeRoot, int FilePtn, const std::string& version) {
    const std::string folder = zStoreSetFolder(storeRoot, FilePtn, version);
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

std::string zAddSoftware(const _tCRC_INFO& info, const std::string& storeRoot, int FilePtn,
                         const std::string& version) {
    const tSOFT_KIND* kind = zSoftKind(FilePtn);
    if (!kind) return "unknown kind of software " + std::to_string(FilePtn);
    if (std::string why = zCheckVersionName(version); !why.empty()) return why;
    const fs::path dest = zStoreSetFolder(storeRoot, FilePtn, version);
    std::error_code ec;
    fs::create_directories(dest, ec);
    if (ec || !fs::is_directory(dest)) return dest.string() + ": " + ec.message();
    for (int i = 0; i < kind->fileCount; ++i) {
        const fs::path from = info.strFile[i];
        const fs::path to = dest / kind->files[i];
        if (from.empty()) return std::string(kind->files[i]) + ": the set was not checked";
        // Adding a stored set again under its own version: the file is already there,
        // and removing the destination would remove the source.
        if (fs::equivalent(from, to, ec)) continue;
        if (fs::exists(fs::symlink_status(to, ec))) {
            // A copy from read-only media arrives read-only: make it removable first.
            fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, ec);
            if (!fs::remove(to, ec) || ec) return to.string() + ": " + ec.message();
        }
        if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec)
            return from.string() + " -> " + to.string() + ": " + ec.message();
    }
    return {};
}

}  // namespace ZOZ
