// zoz-signsim: the simulated sign network served over UDP, one network-interface
// message per datagram. It answers the address that wrote to it last.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "signsim/Network.h"
#include "signsim/SimBackends.h"
#include "signsim/TunServer.h"

namespace {

// Self-pipe: the signal handler writes to index 1, and the serving loops wait on index 0.
int gSignalPipe[2] = {-1, -1};

// It only writes one byte, which is allowed inside a signal handler, and that wakes the blocked
// read or poll. A failed write is ignored.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &c, 1);
}

// It returns exit status 2, so the argument parser can return its result directly from main.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "zoz-signsim: %s\n", why);
    std::fprintf(
        stderr,
        "usage: zoz-signsim [--listen HOST:PORT | --tun NAME] [--scenario FILE] [--trace]\n"
        "  --listen    address to serve (default 127.0.0.1:1628; port 0 picks one)\n"
        "  --tun       play a LON network interface: create the tun interface NAME\n"
        "              (hardware type 0x950, up) and serve on it (needs CAP_NET_ADMIN)\n"
        "  --scenario  scenario file (default: five healthy units)\n"
        "  --trace     print every message both ways with its meaning\n"
        "  --version   print the release and end\n");
    return 2;
}

std::string addressText(const sockaddr_storage& a) {
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, serv,
                    sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    // IPv6 hosts are put in brackets so the port separator stays unambiguous, as in "[::1]:1628".
    // When name lookup fails the text is "?".
    return std::string(a.ss_family == AF_INET6 ? "[" : "") + host +
           (a.ss_family == AF_INET6 ? "]" : "") + ":" + serv;
}

bool installSignalPipe() {
    if (pipe2(gSignalPipe, O_CLOEXEC) != 0) {
        std::perror("zoz-signsim: pipe");
        return false;
    }
    // sa_flags stays zero (no SA_RESTART), so a blocking poll or read that a signal interrupts
    // returns EINTR, and the loops then check the pipe again.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    return true;
}

// The network behind a tun interface until SIGINT or SIGTERM; the interface
// goes when the program ends.
int serveTun(const std::string& name, signsim::Scenario scenario, bool trace) {
    if (!installSignalPipe()) return 1;
    // The network is shared because the tun server is given its own reference to it.
    auto net = std::make_shared<signsim::Network>(std::move(scenario));
    if (trace) {
        net->SetTrace([](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
    }
    std::string error;
    std::unique_ptr<signsim::TunServer> server = signsim::TunServer::Start(name, net, error);
    if (!server) {
        std::fprintf(stderr, "zoz-signsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("zoz-signsim: serving on tun interface %s\n", name.c_str());
    std::fflush(stdout);
    char c;
    // The loop blocks until the handler's byte arrives. It retries only on EINTR, so any other
    // read error also ends the wait.
    while (read(gSignalPipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    // The server stops here, before the network is released at the end of the function.
    server.reset();
    if (trace) std::printf("zoz-signsim: stopped\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:1628";
    std::string scenarioFile;
    std::string tun;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but comes last falls through to the unknown-argument
        // branch.
        if (a == "--listen" && i + 1 < argc) {
            listen = argv[++i];
        } else if (a == "--tun" && i + 1 < argc) {
            tun = argv[++i];
        } else if (a == "--scenario" && i + 1 < argc) {
            scenarioFile = argv[++i];
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--version") {
            std::printf("zoz-signsim %s\n", ZOZ_RELEASE);
            return 0;
        } else if (a == "--help" || a == "-h") {
            usage(nullptr);
            return 0;
        } else {
            return usage(("unknown or incomplete argument " + a).c_str());
        }
    }

    signsim::Scenario scenario = signsim::Scenario::Default();
    if (!scenarioFile.empty()) {
        std::string error;
        auto loaded = signsim::LoadScenarioFile(scenarioFile, &error);
        if (!loaded) {
            std::fprintf(stderr, "zoz-signsim: %s\n", error.c_str());
            return 1;
        }
        scenario = std::move(*loaded);
    }

    // When --tun is given it takes precedence, and --listen is then ignored.
    if (!tun.empty()) return serveTun(tun, std::move(scenario), trace);

    std::string host;
    uint16_t port = 0;
    if (!signsim::SplitHostPort(listen, host, port))
        return usage(("bad --listen address " + listen).c_str());
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    if (int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res); rc != 0) {
        std::fprintf(stderr, "zoz-signsim: cannot resolve %s: %s\n", host.c_str(),
                     gai_strerror(rc));
        return 1;
    }
    int fd = -1;
    std::string bindError;
    // Each resolved address is tried until one binds. bindError keeps the most recent bind
    // failure, and if no socket could be created the message is "no usable address".
    for (addrinfo* ai = res; ai && fd < 0; ai = ai->ai_next) {
        fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd >= 0 && bind(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            bindError = std::strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(res);
    if (fd < 0) {
        std::fprintf(stderr, "zoz-signsim: cannot listen on %s: %s\n", listen.c_str(),
                     bindError.empty() ? "no usable address" : bindError.c_str());
        return 1;
    }
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    // The bound address is read back so that a port of 0 is reported as the port the system chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen);

    if (!installSignalPipe()) return 1;

    // The network's output callback reads the peer while the receive loop below writes it, so both
    // sides take this mutex.
    std::mutex peerMutex;
    sockaddr_storage peer{};
    socklen_t peerLen = 0;
    {
        signsim::Network net(std::move(scenario));
        if (trace) {
            net.SetTrace([](const std::string& line) {
                std::printf("%s\n", line.c_str());
                std::fflush(stdout);
            });
        }
        net.SetOutput([&](const signsim::Bytes& msg) {
            std::lock_guard lk(peerMutex);
            // Output produced before any datagram has arrived is dropped, because there is no
            // address to send it to.
            if (peerLen == 0) return;  // nobody has written yet
            sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<const sockaddr*>(&peer),
                   peerLen);
        });
        std::printf("zoz-signsim: listening on %s\n", addressText(bound).c_str());
        std::fflush(stdout);

        std::vector<uint8_t> buf(65536);
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
            // The call waits with no time limit on the socket and the signal pipe. EINTR from a
            // signal simply polls again, so the pipe byte is then seen.
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                std::perror("zoz-signsim: poll");
                break;
            }
            // Any event on the signal pipe ends serving, even if a datagram is waiting at the same
            // time.
            if (fds[1].revents) break;
            if (!(fds[0].revents & POLLIN)) continue;
            sockaddr_storage from{};
            socklen_t fromLen = sizeof from;
            // MSG_DONTWAIT keeps a spurious wake-up from blocking the loop, and a failed receive
            // is skipped.
            ssize_t n = recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) continue;
            {
                std::lock_guard lk(peerMutex);
                // Every datagram makes its sender the peer, so replies go to whichever address
                // wrote most recently.
                peer = from;
                peerLen = fromLen;
            }
            net.Write(buf.data(), static_cast<size_t>(n));
        }
        // The output is detached before the network is destroyed and before the socket is closed,
        // so no callback can send on a closed descriptor.
        net.SetOutput(nullptr);
    }
    close(fd);
    if (trace) std::printf("zoz-signsim: stopped\n");
    return 0;
}
