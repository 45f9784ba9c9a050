#pragma once

// What an update must do with each part a release names, from what the car
// holds: a part is at release only when the unit reports the release's
// version and its on-board CRC is that of the store's set.

#include <optional>
#include <string>
#include <vector>

#include "Release.h"

namespace zozctl {

enum class PlanState {
    AtRelease,
    ToDownload,
    NotRead,      // the unit gave no version or no CRC for it
    BootDiffers,  // boot software is compared but never downloaded
};

struct PlannedPart {
    ReleasePart part;
    std::optional<std::string> foundVersion, foundCrc;
    PlanState state = PlanState::NotRead;
};

PlanState PlanPart(const ReleasePart& part, const std::optional<std::string>& version,
                   const std::optional<std::string>& crc);

// "at release", "to download", "not read", "differs (boot is not downloaded)".
const char* PlanText(PlanState state);

// "SDS1  SIGN SDS Data     2.5     2.4     CRC 1A2B  to download"
std::string PlanRow(const PlannedPart& p);
inline constexpr const char* kPlanHeading =
    "UNIT  PART              RELEASE FOUND   CRC       PLAN";

}  // namespace zozctl
