#pragma once

// INI ("profile") files: sections in square brackets, key = value lines.
// Section and key names match regardless of letter case; values lose their
// surrounding blanks and one pair of matching quotes. Files are taken byte
// for byte (Windows-1252 texts stay as they are); lines end in LF or CR LF.
// Lines that are neither a section header nor a key line (blank lines,
// comments starting with ';', stray text) are ignored everywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Every configuration reader works with buffers of this size.
inline constexpr uint32_t kProfileBufSize = 4096;

class ProfileFile {
public:
    // Parses the file; nothing when it cannot be read.
    static std::optional<ProfileFile> Load(const std::string& path);
    static ProfileFile Parse(const std::string& text);

    // The profile call's semantics on this file: see GetPrivateProfileStringA.
    uint32_t GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                       uint32_t size) const;

    // The value of a key as it would come through a kProfileBufSize buffer.
    std::string Value(const std::string& section, const std::string& key,
                      const std::string& defaultValue) const;

    // The key names of a section in file order, as far as they fit a
    // kProfileBufSize list; a name that the cut left incomplete is dropped.
    std::vector<std::string> KeyNames(const std::string& section) const;

    // Every section header and key line where it stands (line numbers from 1),
    // in file order, for readers that report a problem by its line. Sections
    // written twice and keys written twice are all listed here.
    struct Entry {
        int line = 0;
        std::string section;  // the section (as written) the line belongs to or opens
        std::string key;      // empty for a section header
        std::string value;
    };
    const std::vector<Entry>& Entries() const { return entries_; }
    // The lines that are neither blank, a comment, a header nor a key line
    // (the reader passes over them): line number and text.
    const std::vector<std::pair<int, std::string>>& OtherLines() const { return other_; }

private:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
    };
    const Section* FindSection(const char* name) const;

    std::vector<Section> sections_;
    std::vector<Entry> entries_;
    std::vector<std::pair<int, std::string>> other_;
};

// With a key: copies the key's value (or the default when the file, section
// or key is missing) into `buffer`, cut to size - 1 bytes and terminated;
// returns the bytes copied. Without a key: the section's key names, each
// ended by a zero byte, the list ended by a second zero byte; a list too
// long for the buffer is cut and ends in two zero bytes, returning size - 2.
// Without a section: the section names in the same form.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* fileName);

}  // namespace platform
