#pragma once

// Reading a car's software, unit by unit: whether it answers, its Unit-ID,
// its versions and on-board CRCs, and how each part compares with the store.
// survey prints it as the car's record; update takes its plan and its
// as-found record from it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Context.h"

namespace zozctl {

// How a unit's software compares with the store.
inline constexpr const char* kStoreMatch = "match";
inline constexpr const char* kStoreMismatch = "mismatch";
inline constexpr const char* kNotInStore = "not in store";
inline constexpr const char* kNotRead = "not read";   // the unit gave no version or CRC
inline constexpr const char* kUnusable = "unusable";  // the stored set cannot be read

struct Software {
    int kind = 0;
    const char* what = "";  // application, boot, data
    std::optional<std::string> version;
    std::optional<std::string> crc;
    std::optional<uint16_t> storeCrc;
    std::string store;
};

struct UnitRecord {
    int32_t unit = 0;
    bool present = false;
    std::string unitId;
    std::vector<Software> software;  // application, boot, data

    Software* Part(int kind) {
        for (Software& s : software)
            if (s.kind == kind) return &s;
        return nullptr;
    }
};

class Survey {
public:
    explicit Survey(Context& ctx) : mCtx(ctx), mRoot(ctx.session.StoreRoot()) {}

    // Which CRCs to read (by kind; all three when not given) and whether to
    // compare the versions found with the store's sets.
    struct Scope {
        std::optional<std::vector<int>> crcKinds;
        bool compare = true;
    };

    // kDone, or the exit status of a link that failed as a whole.
    int Take(int32_t unit, UnitRecord& r) { return Take(unit, r, Scope{}); }
    int Take(int32_t unit, UnitRecord& r, const Scope& scope);

private:
    // One request whose answer must carry a result; the failure is told.
    std::optional<Answer> Ask(const ZOZ::Communication::_tCOM_REQUEST_PARAM& req, int& rc);
    // A version request, as the version screen takes it: any answer but
    // silence or a failed interface carries the versions, whatever its NODE byte.
    std::optional<Answer> AskVersions(const ZOZ::Communication::_tCOM_REQUEST_PARAM& req, int& rc);
    void Compare(Software& s);

    Context& mCtx;
    const std::string mRoot;
    // Units of one car mostly run the same versions: each stored set is read once.
    std::map<std::pair<int, std::string>, std::optional<uint16_t>> mSetCrcs;
};

// Whether the unit answers the connect request, by the main menu's rule (an
// answer counts for the unit it names). kDone with `present` set, or
// kNoInterface after the message.
int AskConnect(Context& ctx, int32_t unit, bool& present);

// Reads the unit's version of one part (a software- or data-version
// request). kDone with `version` set (nothing when the answer held no row
// for it), or an exit status after the message.
int ReadVersion(Context& ctx, int32_t unit, int kind, std::optional<std::string>& version);

// Writes a record (-o) to `file`: kDone with the JSON field "file" set and
// "written FILE" said, or kFileError after the file-error message.
int WriteRecordFile(Context& ctx, const std::string& text, const std::string& file);

}  // namespace zozctl
