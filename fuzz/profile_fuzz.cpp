// The profile reader: any file text, every section and key it yields read
// back through buffers of every size the callers use and of sizes at the edges.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks a small buffer size; the rest is the file.
    const uint32_t small = size ? data[0] % 16 : 0;
    const std::string text(reinterpret_cast<const char*>(data) + (size ? 1 : 0),
                           size ? size - 1 : 0);
    const std::string path = fuzzsupport::WriteTemp("fuzz.ini", text);

    const auto loaded = platform::ProfileFile::Load(path);
    if (!loaded) return 0;
    const platform::ProfileFile& p = *loaded;
    std::vector<char> buf(platform::kProfileBufSize);
    // Section names, as a zero-separated list.
    const uint32_t n = p.GetString(nullptr, nullptr, "", buf.data(), platform::kProfileBufSize);
    std::vector<std::string> sections;
    for (uint32_t i = 0; i < n && sections.size() < 64;) {
        std::string name(buf.data() + i);
        i += static_cast<uint32_t>(name.size()) + 1;
        if (!name.empty()) sections.push_back(std::move(name));
    }
    sections.push_back("no such section");
    int fromFile = 0;  // each call reads the file again: a few are enough
    for (const std::string& s : sections) {
        std::vector<std::string> keys = p.KeyNames(s);
        if (keys.size() > 64) keys.resize(64);
        keys.push_back("no such key");
        for (const std::string& k : keys) {
            (void)p.Value(s, k, "default");
            std::vector<char> tiny(small ? small : 1);
            (void)p.GetString(s.c_str(), k.c_str(), "a default longer than the buffer", tiny.data(),
                              small);
            if (++fromFile <= 8)
                (void)platform::GetPrivateProfileStringA(s.c_str(), k.c_str(), "", tiny.data(),
                                                         static_cast<uint32_t>(tiny.size()),
                                                         path.c_str());
        }
        std::vector<char> tiny(small + 2);
        (void)p.GetString(s.c_str(), nullptr, "", tiny.data(), static_cast<uint32_t>(tiny.size()));
    }
    return 0;
}
