#pragma once

// A small tmpfs mounted on a fresh folder for the life of the object: a real
// file system that fills up, for tests of what a full disk does to a write.
// Needs root (CI runs as root); Reason() says why it is not there otherwise,
// for GTEST_SKIP.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

class SmallDisk {
public:
    // `sizeKb` of room at `folder` (created; must not exist yet or be empty).
    SmallDisk(const std::filesystem::path& folder, int sizeKb) : mFolder(folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            mReason = folder.string() + ": " + ec.message();
            return;
        }
        if (::geteuid() != 0) {
            mReason = "mounting a small tmpfs needs root";
            return;
        }
        const std::string opts = "size=" + std::to_string(sizeKb) + "k,mode=0777";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
            mReason = std::string("mount tmpfs: ") + std::strerror(errno);
            return;
        }
        mMounted = true;
    }
    ~SmallDisk() {
        if (mMounted) ::umount2(mFolder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mMounted; }
    const std::string& Reason() const { return mReason; }
    const std::filesystem::path& Folder() const { return mFolder; }

private:
    std::filesystem::path mFolder;
    bool mMounted = false;
    std::string mReason;
};

}  // namespace testsupport
