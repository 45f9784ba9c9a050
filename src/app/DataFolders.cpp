#include "DataFolders.h"

#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

namespace ZOZ {

int zCreateDataFolders(const tZOZ_CONFIG& config) {
    int made = 0;
    for (const std::string* folder : {&config.strOpenFile, &config.strHistFile, &config.strSelfFile,
                                      &config.stTmpFiles.strTmpDir}) {
        if (folder->empty()) break;
        std::error_code ec;
        const std::filesystem::path path(platform::ExpandHome(*folder));
        if (!std::filesystem::is_directory(path, ec)) {
            // Parents too: the shipped folders lie below one that a fresh
            // installation does not have yet.
            std::filesystem::create_directories(path, ec);
            if (ec || !std::filesystem::is_directory(path, ec)) break;
        }
        ++made;
    }
    return made;
}

}  // namespace ZOZ
