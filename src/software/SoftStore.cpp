#include "SoftStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "software/SoftKind.h"

namespace fs = std::filesystem;

namespace ZOZ {

bool zIsPrintableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u <= 0x7E;
    });
}

std::string zCheckVersionName(const std::string& version) {
    if (version.empty()) return "the version is empty";
    if (!zIsPrintableAscii(version))
        return "the version may hold only printable ASCII characters (letters, digits, "
               "blanks and punctuation)";
    if (static_cast<int>(version.size()) > kMaxVersionLen)
        return "the version \"" + version + "\" is longer than 6 characters";
    if (version == "." || version == "..")
        return "the version \"" + version + "\" is no folder name";
    if (version.find_first_of("/\\") != std::string::npos)
        return "the version \"" + version + "\" holds a character a folder name cannot hold";
    if (version.front() == ' ' || version.back() == ' ')
        return "the version \"" + version + "\" begins or ends with a blank";
    return {};
}

bool zStoreVersionExists(const std::string& storeRoot, int FilePtn, const std::string& version) {
    const std::string folder = zStoreSetFolder(storeRoot, FilePtn, version);
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

namespace {

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::error_code(err, std::generic_category()).message();
}

// Writes all of `data`; false with errno set on a short write that cannot go on.
bool WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t ReadSome(int fd, char* buf, size_t len) {
    for (;;) {
        const ssize_t n = ::read(fd, buf, len);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Copies `from` into the open, empty `fd`, flushes it to the disk and reads
// it back against the source: a copy that is not whole is an error.
std::string CopyInto(const fs::path& from, int fd, const fs::path& shownAs) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ErrnoText(from.string(), errno);
    std::string error;
    std::vector<char> buf(64 * 1024), back(64 * 1024);
    for (;;) {
        const ssize_t n = ReadSome(in, buf.data(), buf.size());
        if (n < 0) {
            error = ErrnoText(from.string(), errno);
            break;
        }
        if (n == 0) break;
        if (!WriteAll(fd, buf.data(), static_cast<size_t>(n))) {
            error = ErrnoText(shownAs.string(), errno);
            break;
        }
    }
    if (error.empty() && ::fsync(fd) != 0) error = ErrnoText(shownAs.string(), errno);
    if (error.empty() && (::lseek(in, 0, SEEK_SET) != 0 || ::lseek(fd, 0, SEEK_SET) != 0))
        error = ErrnoText(shownAs.string(), errno);
    while (error.empty()) {
        const ssize_t n = ReadSome(in, buf.data(), buf.size());
        const ssize_t m = n > 0 ? ReadSome(fd, back.data(), static_cast<size_t>(n)) : ReadSome(fd, back.data(), 1);
        if (n < 0 || m < 0) {
            error = ErrnoText(n < 0 ? from.string() : shownAs.string(), errno);
        } else if (n != m || std::memcmp(buf.data(), back.data(), static_cast<size_t>(n)) != 0) {
            error = shownAs.string() + ": the copy differs from " + from.string();
        } else if (n == 0) {
            break;
        }
    }
    ::close(in);
    return error;
}

}  // namespace

std::string zAddSoftware(const _tCRC_INFO& info, const std::string& storeRoot, int FilePtn,
                         const std::string& version) {
    const tSOFT_KIND* kind = zSoftKind(FilePtn);
    if (!kind) return "unknown kind of software " + std::to_string(FilePtn);
    if (std::string why = zCheckVersionName(version); !why.empty()) return why;
    for (int i = 0; i < kind->fileCount; ++i)
        if (info.strFile[i].empty()) return std::string(kind->files[i]) + ": the set was not checked";
    const fs::path dest = zStoreSetFolder(storeRoot, FilePtn, version);
    std::error_code ec;
    const bool existed = fs::is_directory(dest, ec);
    fs::create_directories(dest, ec);
    if (ec || !fs::is_directory(dest)) return dest.string() + ": " + ec.message();

    // Every file is first written whole beside its place under a temporary
    // name; only when all are, they take their names. On any failure what
    // was written goes again, so the store keeps the old set (or none) and
    // never a set cut short.
    struct Staged {
        fs::path tmp, to;
    };
    std::vector<Staged> staged;
    std::string error;
    for (int i = 0; i < kind->fileCount && error.empty(); ++i) {
        const fs::path from = info.strFile[i];
        const fs::path to = dest / kind->files[i];
        // Adding a stored set again under its own version: the file is already there.
        if (fs::equivalent(from, to, ec)) continue;
        std::string name = (dest / ("." + std::string(kind->files[i]) + ".XXXXXX")).string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            error = ErrnoText(to.string(), errno);
            break;
        }
        staged.push_back({name, to});
        error = CopyInto(from, fd, to);
        if (::close(fd) != 0 && error.empty()) error = ErrnoText(to.string(), errno);
        if (!error.empty()) error = from.string() + " -> " + error;
    }
    for (size_t i = 0; i < staged.size() && error.empty(); ++i) {
        ::chmod(staged[i].tmp.c_str(), 0644);
        if (std::rename(staged[i].tmp.c_str(), staged[i].to.c_str()) != 0)
            error = ErrnoText(staged[i].to.string(), errno);
        else
            staged[i].tmp.clear();
    }
    if (error.empty()) {
        // The new names are durable once the folder itself is flushed.
        if (const int dfd = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return {};
    }
    for (const Staged& s : staged)
        if (!s.tmp.empty()) fs::remove(s.tmp, ec);
    // A version folder made for this set and left empty is no version.
    if (!existed) fs::remove(dest, ec);
    return error;
}

}  // namespace ZOZ
