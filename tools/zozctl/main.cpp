// zozctl: the ZOZ from a terminal, for bench work and scripts. The same link,
// decoders, files, store and messages as the window, without a display.

#include <string>
#include <vector>

#include "Commands.h"
#include "signsim/SimBackends.h"

int main(int argc, char** argv) {
    signsim::RegisterLdvBackends();
    zozctl::StdOutput out;
    zozctl::TerminalPrompt prompt;
    zozctl::Io io{out, prompt};
    io.catchSigint = true;
    return zozctl::Main(std::vector<std::string>(argv + 1, argv + argc), io);
}
