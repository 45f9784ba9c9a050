#pragma once

// Opening the packet socket of a LON network interface: the one step that
// needs CAP_NET_RAW. Plain C library calls only, so that the privileged
// helper (zoz-lonopen) is built from this file and its own main alone.

namespace platform {

// The protocol of network-interface messages on a LON interface.
inline constexpr unsigned short kLonProtocol = 0x8950;
// The hardware type of a LON interface; a tun device (no link-layer header)
// is of type NONE (0xFFFE) and carries the same messages.
inline constexpr unsigned short kArphrdLon = 0x950;
inline constexpr unsigned short kArphrdNone = 0xFFFE;

enum LonSocketStatus : int {
    kLonOk = 0,
    kLonBadName = 1,      // not a possible interface name
    kLonNoInterface = 2,  // no interface of that name
    kLonDown = 3,         // the interface is not up
    kLonNotLon = 4,       // it has a link-layer header: not a LON interface
    kLonPermission = 5,   // the packet socket needs CAP_NET_RAW
    kLonFailed = 6,       // anything else; the errno says what
};

// 1 to 15 characters of letters, digits, '_', '-', '.', and not "." or "..".
bool LonNameValid(const char* name);

// True for the hardware types whose packets are the bare messages.
bool LonTypeAccepted(unsigned type);

// What the kernel says of the interface `name` (no privilege needed):
// kLonOk with its index, type and whether it is up, or kLonBadName,
// kLonNoInterface, kLonFailed.
int LonQueryInterface(const char* name, int* index, unsigned* type, bool* up, int* err);

// Checks `name` (exists, accepted type, up), opens a packet socket of
// kLonProtocol bound to it and returns it in *fd (close-on-exec), with a
// locked filter that lets in only that interface's messages. On failure
// returns the status and, for kLonFailed and kLonPermission, the errno in *err.
int LonOpenPacketSocket(const char* name, int* fd, int* err);

}  // namespace platform
