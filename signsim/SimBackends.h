#pragma once

// Driver backends for the simulated sign network and for a peer over UDP.
//   "SIM"              the simulated network of the default scenario, in this process
//   "SIM:<file>"       the simulated network of that scenario file
//   "udp:<host>:<port>" one message per datagram, both ways, with that peer
// A network opened by name lives for the rest of the process, so closing and
// reopening the interface finds the units as they were.

#include <memory>
#include <string>

#include "signsim/Network.h"

namespace signsim {

// Registers the backends with the driver; calling it again changes nothing.
void RegisterLdvBackends();

// The network behind the most recent successful "SIM..." open (or a device
// registered with RegisterNetwork), nullptr before any.
std::shared_ptr<Network> LastOpenedNetwork();

// Serves `network` under the device name `deviceName` (exact match) until
// UnregisterNetwork. Registers the backends too.
void RegisterNetwork(const std::string& deviceName, std::shared_ptr<Network> network);
void UnregisterNetwork(const std::string& deviceName);

// "host:port" -> parts; false when malformed.
bool SplitHostPort(const std::string& text, std::string& host, uint16_t& port);

}  // namespace signsim
