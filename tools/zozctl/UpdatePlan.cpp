/*
 * Decides what an update must do with one release part, names that decision, and lays out one
 * table row for it. PlanPart compares what the unit reported with the release. PlanText turns the
 * resulting state into words. PlanRow fills columns whose widths match kPlanHeading.
 */
#include "UpdatePlan.h"

#include <cstdio>

#include "CrcCheck.h"
#include "link/ComDefs.h"

namespace zozctl {

using namespace ZOZ;

PlanState PlanPart(const ReleasePart& part, const std::optional<std::string>& version,
                   const std::optional<std::string>& crc) {
    // A missing version or CRC gives NotRead before any comparison, so a half-read unit is never
    // queued.
    if (!version || !crc) return PlanState::NotRead;
    // The version alone could be a unit that lost its software; the CRC alone
    // a set stored under another name.
    if (*version == part.version && CrcEquals(*crc, part.setCrc)) return PlanState::AtRelease;
    // A boot part that fails either check is reported as differing, never as to download.
    return part.part == SoftPart::Boot ? PlanState::BootDiffers : PlanState::ToDownload;
}

const char* PlanText(PlanState state) {
    switch (state) {
        case PlanState::AtRelease:
            return "at release";
        case PlanState::ToDownload:
            return "to download";
        case PlanState::BootDiffers:
            return "differs (boot is not downloaded)";
        default:
            // NotRead and any unlisted state print "not read".
            return "not read";
    }
}

std::string PlanRow(const PlannedPart& p) {
    char line[200];
    // The widths 6, 18, 8, 8 and 10 line up with the heading's columns. A found value that is
    // absent prints as "-" or "----".
    std::snprintf(line, sizeof line, "%-6s%-18s%-8s%-8s%-10s%s",
                  Communication::zUnitName(p.part.unit), zSoftKind(p.part.kind)->displayName,
                  p.part.version.c_str(), p.foundVersion ? p.foundVersion->c_str() : "-",
                  p.foundCrc ? p.foundCrc->c_str() : "----", PlanText(p.state));
    return line;
}

}  // namespace zozctl
