// interfaces: the LON network interfaces of this computer, which LON<n> each
// is, and whether this user can open them, before anything is sent.

#include "Commands.h"
#include "platform/Lon.h"

namespace zozctl {
namespace {

// Lists the interfaces in the order platform::LonInterfaces returns them, printing one line and
// adding one JSON entry for each. The command succeeds only when at least one interface was found.
int Interfaces(Context& ctx, const Args& args) {
    Positional(args.words, 0, "interfaces");
    const std::vector<platform::NetInterface> lon = platform::LonInterfaces();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < lon.size(); ++i) {
        const platform::NetInterface& ifc = lon[i];
        std::string why;
        const platform::LonAccess how = platform::LonProbeAccess(ifc, why);
        std::string access;
        switch (how) {
            case platform::LonAccess::Direct:
                access = "can open";
                break;
            case platform::LonAccess::Helper:
                access = "can open through zoz-lonopen";
                break;
            case platform::LonAccess::Refused:
                access = "cannot open: " + why;
                break;
        }
        // The LON number is the position in the list plus one, so the third interface is LON3. It
        // changes if the order of the list changes.
        const std::string number = "LON" + std::to_string(i + 1);
        ctx.Line(ifc.name + " " + number + " " + (ifc.up ? "up" : "down") + ", " + access);
        // open is true for both Direct and Helper access and false only for Refused. The access
        // field keeps the wording shown on the printed line.
        list.push_back({{"name", ifc.name},
                        {"device", number},
                        {"up", ifc.up},
                        {"open", how != platform::LonAccess::Refused},
                        {"access", access}});
    }
    ctx.fields["interfaces"] = std::move(list);
    // The empty array is already stored by this point, so the JSON output has an interfaces field
    // even when the command fails.
    if (lon.empty()) {
        ctx.Message(
            "No LON interface found: plug the USB LON interface in and check that its driver "
            "is loaded.");
        return kNoAnswer;
    }
    return kDone;
}

}  // namespace

std::vector<Command> InterfaceCommands() {
    return {{"interfaces", "", "list the LON network interfaces (LON1, LON2, ...) and whether this user can open them", {}, Interfaces}};
}

}  // namespace zozctl
