#pragma once

// The real car: a Linux LON network interface (hardware type 0x950, no
// link-layer header) reached through a packet socket of protocol 0x8950, one
// network-interface message per packet both ways. Device names:
//   "lon:<interface>"  that interface (a header-less one, such as a tun
//                      device, serves as well)
//   "<interface>"      an existing interface of that exact name
//   "LON<n>"           the n-th LON interface in interface-index order
//                      ("LON1" the first), in any case but all lower case:
//                      "lon1" is the driver's name of an interface, and only
//                      that interface answers to it
// The program opens the socket itself when it may (root, or a process with
// CAP_NET_RAW), otherwise through the helper zoz-lonopen beside it. While
// open, the interface runs the transport itself (host mode); it is given
// back to layer 2 on close.

#include <string>
#include <vector>

namespace platform {

struct NetInterface {
    std::string name;
    int index = 0;
    unsigned type = 0;  // ARPHRD_*
    bool up = false;
};

// The LON interfaces (hardware type 0x950), in interface-index order:
// element n-1 is LON<n>.
std::vector<NetInterface> LonInterfaces();
// "lon0 (up), lon1 (down)", or "none".
std::string LonInterfacesText();

// How an interface can be opened by this process.
enum class LonAccess {
    Direct,  // the process may open packet sockets itself
    Helper,  // through zoz-lonopen
    Refused,
};

// The helper's path: zoz-lonopen in the running program's folder, unless
// set otherwise (tests).
std::string LonHelperPath();
void SetLonHelperPath(const std::string& path);

// Opens the packet socket of interface `ifname`, itself or through the
// helper. Returns the descriptor, or -1 with the one-line reason in `why`.
int LonOpenSocket(const std::string& ifname, LonAccess* how, std::string& why);

// Whether this process could open interface `ifname` and how. An interface
// that is up is really opened (and closed again); for one that is down the
// answer says what would be tried. `why` holds the reason when refused.
LonAccess LonProbeAccess(const NetInterface& ifc, std::string& why);

// Resolves a device name to an interface name. False when the name is not
// this backend's (`why` empty) or names no usable interface (`why` says so).
bool LonResolveDevice(const std::string& device, std::string& ifname, std::string& why);

// Adds the backend to the driver; calling it again changes nothing.
void RegisterLonBackend();

}  // namespace platform
