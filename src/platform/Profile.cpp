/*
 * Parses INI text once into sections and keys in file order, plus a line-numbered record of
 * headers, keys and unparsed lines. Lookups go through GetString, which follows the profile call's
 * buffer rules; Value and KeyNames wrap it with a kProfileBufSize buffer, and
 * GetPrivateProfileStringA reloads the file on every call.
 */
#include "Profile.h"

#include <strings.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace platform {
namespace {

// Strips only spaces and tabs from both ends; an all-blank view becomes empty.
std::string_view Trim(std::string_view s) {
    const char* blanks = " \t";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Copies a list of names, each ended by a zero byte, plus the closing zero
// byte; a list that does not fit is cut and ends in two zero bytes.
uint32_t CopyList(const std::vector<const std::string*>& names, char* buffer, uint32_t size) {
    if (size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    uint32_t pos = 0;
    for (const std::string* name : names) {
        for (char c : *name) {
            // Two bytes are held back for the closing zeros. Example, size 6 and names ab, cd: ab
            // and its zero fill bytes 0 to 2, c goes to 3, then d meets pos 4, so bytes 4 and 5
            // become zeros and 4 (size - 2) is returned, leaving the cut name c.
            if (pos >= size - 2) {
                buffer[size - 2] = '\0';
                buffer[size - 1] = '\0';
                return size - 2;
            }
            buffer[pos++] = c;
        }
        if (pos >= size - 1) {
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        buffer[pos++] = '\0';
    }
    // The uncut list's closing zero; pos is at most size - 1 here, since each name's own zero was
    // written only while pos was below size - 1.
    buffer[pos] = '\0';
    return pos;
}

}  // namespace

std::optional<ProfileFile> ProfileFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return Parse(text);
}

ProfileFile ProfileFile::Parse(const std::string& text) {
    ProfileFile profile;
    Section* current = nullptr;
    size_t start = 0;
    int number = 0;
    // number counts every line, blank and comment lines included, so Entries and OtherLines give
    // the line as an editor shows it.
    while (start < text.size()) {
        ++number;
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos) {
                profile.other_.emplace_back(number, std::string(line));
                continue;
            }
            // Text after ']' is ignored, so "[ Net ] x" opens section Net. current is taken after
            // the push_back, which may move the earlier sections.
            profile.sections_.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
            current = &profile.sections_.back();
            profile.entries_.push_back({number, current->name, {}, {}});
            continue;
        }
        size_t eq = line.find('=');
        std::string_view name =
            eq == std::string_view::npos ? std::string_view{} : Trim(line.substr(0, eq));
        // Key lines before the first header, lines without '=', and lines with an empty name go to
        // OtherLines and are never looked up.
        if (eq == std::string_view::npos || !current || name.empty()) {
            profile.other_.emplace_back(number, std::string(line));
            continue;
        }
        std::string_view value = Trim(line.substr(eq + 1));
        // One pair of matching quotes is removed: 'a b' gives a b, while a lone quote or two
        // different quotes stay as written.
        if (value.size() >= 2 && value.front() == value.back() &&
            (value.front() == '"' || value.front() == '\'')) {
            value = value.substr(1, value.size() - 2);
        }
        // A key written twice is stored twice; lookups stop at the first.
        current->keys.push_back({std::string(name), std::string(value)});
        profile.entries_.push_back({number, current->name, std::string(name), std::string(value)});
    }
    return profile;
}

const ProfileFile::Section* ProfileFile::FindSection(const char* name) const {
    // A section written twice is found at its first place, as the keys are.
    for (const Section& s : sections_) {
        if (SameName(s.name, name)) return &s;
    }
    return nullptr;
}

uint32_t ProfileFile::GetString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, uint32_t size) const {
    if (!buffer || size == 0) return 0;
    if (!section) {
        std::vector<const std::string*> names;
        for (const Section& s : sections_)
            names.push_back(&s.name);
        return CopyList(names, buffer, size);
    }
    const Section* found = FindSection(section);
    // For a missing section the list has no names: one zero byte and a return of 0.
    if (!key) {
        std::vector<const std::string*> names;
        if (found) {
            for (const Key& k : found->keys)
                names.push_back(&k.name);
        }
        return CopyList(names, buffer, size);
    }
    // A null default counts as empty, so a missing key then yields an empty string.
    std::string_view value = defaultValue ? defaultValue : "";
    if (found) {
        for (const Key& k : found->keys) {
            if (SameName(k.name, key)) {
                value = k.value;
                break;
            }
        }
    }
    // Cut to size - 1 to leave room for the zero; a 5000-byte value read through Value comes back
    // as its first 4095 bytes.
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(value.size(), size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return n;
}

std::string ProfileFile::Value(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
    std::string buffer(kProfileBufSize, '\0');
    uint32_t n = GetString(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                           kProfileBufSize);
    buffer.resize(n);
    return buffer;
}

std::vector<std::string> ProfileFile::KeyNames(const std::string& section) const {
    std::string buffer(kProfileBufSize, '\0');
    uint32_t n = GetString(section.c_str(), nullptr, "", buffer.data(), kProfileBufSize);
    // size - 2 is what CopyList returns when it cuts, but an uncut list can also end exactly
    // there, hence the check against the stored key below.
    const bool cut = n == kProfileBufSize - 2;
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < n) {
        size_t len = std::strlen(buffer.data() + pos);
        names.emplace_back(buffer.data() + pos, len);
        pos += len + 1;
    }
    // A cut list ends in a name that may have lost its tail: a shortened name
    // could find another key's value, so it is left out.
    if (cut && !names.empty()) {
        const Section* found = FindSection(section.c_str());
        size_t i = names.size() - 1;
        // Names come in key order, so the last name is compared with the key at the same index; a
        // complete name matches and is kept.
        if (!found || i >= found->keys.size() || found->keys[i].name != names.back()) {
            names.pop_back();
        }
    }
    return names;
}

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* fileName) {
    std::optional<ProfileFile> profile = fileName ? ProfileFile::Load(fileName) : std::nullopt;
    // An unreadable or unnamed file acts as an empty one: defaults for values, empty lists for
    // names.
    if (!profile) profile = ProfileFile();
    return profile->GetString(section, key, defaultValue, buffer, size);
}

}  // namespace platform
