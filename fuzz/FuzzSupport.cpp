/*
 * Gives the fuzz targets one private temporary folder per process, made on first use and removed
 * with its contents at exit, a way to write inputs there as files, a splitter of one input into a
 * fixed number of parts, and a message handler that shows nothing.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Message.h"

namespace fuzzsupport {

namespace fs = std::filesystem;

namespace {

struct Folder {
    std::string path;
    Folder() {
        std::string templ = (fs::temp_directory_path() / "zoz-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so templ ends up holding the created name; failing
        // to make it aborts.
        if (!::mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

const std::string& TempDir() {
    static Folder folder;
    return folder.path;
}

std::string WriteTemp(const std::string& name, std::string_view bytes) {
    const std::string path = TempDir() + "/" + name;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) std::abort();  // the fuzzer's own failure, not the product's
    return path;
}

std::vector<std::string_view> Split(const uint8_t* data, size_t size, size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    // Stops one part short of count so the last part keeps the rest, separators included; resize
    // pads with empty views, so count 3 on "a", separator, "b" gives a, b and an empty part.
    while (parts.size() + 1 < count) {
        const size_t at = rest.find(kSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kSeparator.size());
    }
    parts.push_back(rest);
    parts.resize(count);
    return parts;
}

void QuietMessages() {
    platform::SetMessageHandler([](platform::MsgKind kind, const std::string&) {
        return kind == platform::MsgKind::Confirm ? platform::MSG_NO : platform::MSG_OK;
    });
}

}  // namespace fuzzsupport
