// The same exchange over UDP with a zoz-signsim process started by the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "SimClient.h"
#include "platform/Paths.h"
#include "signsim/SimBackends.h"

// environ is handed to posix_spawn so the server inherits the test's environment.
extern char** environ;

using namespace simtest;

namespace {

class Server {
public:
    explicit Server(std::vector<std::string> extra = {}) {
        // The output file name includes the test's pid so that parallel runs do not share a file.
        out = ::testing::TempDir() + "signsim_server_" + std::to_string(getpid()) + ".out";
        // Listening on port 0 lets the system pick a free port, which the server then reports;
        // extra arguments follow these.
        std::vector<std::string> args = {platform::ProgramFolder() + "/zoz-signsim", "--listen",
                                         "127.0.0.1:0"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings held by args, which stay alive until posix_spawn has
        // returned.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Only the server's standard output goes to the file; its first line carries the chosen
        // port.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&fa);
        // The server prints its address once it listens.
        for (int i = 0; spawned && i < 2000 && port.empty(); ++i) {
            std::ifstream f(out);
            std::string line;
            if (std::getline(f, line) &&
                line.find("listening on 127.0.0.1:") != std::string::npos && f.good())
                port = line.substr(line.rfind(':') + 1);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));  // poll interval
        }
    }
    // Stops the server with SIGTERM and returns its exit status (-1: did not exit normally).
    int Stop() {
        if (!spawned) return -1;
        // waitpid after the signal yields the ended process's status; clearing spawned keeps the
        // destructor from killing it again.
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        spawned = false;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Server() {
        // A server that is still running is killed with SIGKILL and reaped; the output file is
        // removed either way.
        if (spawned) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::remove(out.c_str());
    }
    std::string Output() {
        std::ifstream f(out);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    pid_t pid = -1;
    bool spawned = false;
    std::string port;
    std::string out;
};

TEST(Udp, ServerAnswersEveryUnitThroughTheUdpDevice) {
    // With --trace the server writes its trace to standard output, which the checks after Stop
    // read back from the file.
    Server server({"--trace"});
    ASSERT_TRUE(server.spawned);
    ASSERT_FALSE(server.port.empty()) << server.Output();
    signsim::RegisterLdvBackends();
    {
        Client c("udp:127.0.0.1:" + server.port);
        ASSERT_TRUE(c.ok);
        // Rubbish first: the server must shrug it off.
        for (Bytes junk : {Bytes{}, Bytes{0x14}, Bytes{0x14, 0x10, 0x40}, Bytes(300, 0x18)})
            ldv_write(c.handle, junk.data(), uint16_t(junk.size()));
        // Minor versions follow nodes 1, 2, 3, 4 and 7 in order, as in the default units; the
        // major version is 1 only for node 7.
        const uint8_t appMinor[] = {3, 3, 3, 2, 8};
        int i = 0;
        for (int node : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(node);
            c.Send(Request(node, 0x01));
            // NextIncoming passes over anything that does not start with 0x18.
            ExpectAnswer(c.NextIncoming(), node, uint8_t(node), uint8_t(0x30 + node), 0x8001, 0x02,
                         {0});
            c.Send(Request(node, 0x03));
            ExpectAnswer(c.NextIncoming(), node, 6, uint8_t(0x20 + node), 0x8001, 0x04,
                         {1, 1, uint8_t(node == 7 ? 1 : 2), appMinor[i++]});
            c.Send(Request(node, 0x19));
            auto first = c.NextIncoming();
            ASSERT_TRUE(first);
            // Frame byte 8 is the COM, and 0x1A is the historical log's answer code.
            EXPECT_EQ(FrameOf(*first)[8], 0x1A);
            c.Send(Control(node, 0x15));  // NAK: the same frame again
            auto again = c.NextIncoming();
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, *first);
        }
        // The interface's own commands get their local response.
        Bytes mode = {0x22, 0x11, 0x61, 0x00, 0x03, 0, 0,    0,    0,   0,
                      0,    0,    0,    0,    0,    0, 0x6C, 0x03, 0x04};
        // Next rather than NextIncoming, because this response starts with 0x16 and NextIncoming
        // would skip it.
        c.Send(mode);
        auto rsp = c.Next();
        ASSERT_TRUE(rsp);
        EXPECT_EQ((*rsp)[0], 0x16);
    }
    // The Client was closed with its block above before the server is stopped; exit status 0 means
    // the server ended normally on SIGTERM.
    EXPECT_EQ(server.Stop(), 0);
    const std::string trace = server.Output();
    EXPECT_NE(trace.find("to IIS1: connect (COM 01)"), std::string::npos);
    EXPECT_NE(trace.find("from EDS: software versions (COM 04)"), std::string::npos);
    EXPECT_NE(trace.find("short message"), std::string::npos);
}

TEST(Udp, DeviceWorksWithAnyPeerThatSpeaksTheFormat) {
    // A bare socket stands in for some other implementation of the network.
    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 and then calling getsockname reveals the port the system picked.
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(peer, reinterpret_cast<sockaddr*>(&addr), &len);
    signsim::RegisterLdvBackends();
    Client c("udp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
    ASSERT_TRUE(c.ok);
    const Bytes request = Request(7, 0x17);
    c.Send(request);
    uint8_t buf[512];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // from receives the device's own address, so the reply goes back to it.
    ssize_t n = recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    ASSERT_EQ(n, ssize_t(request.size()));
    EXPECT_EQ(Bytes(buf, buf + n), request);
    // An 18-byte control message from node 7 (0x27 = 0x20 + 7) carrying 0x06; Next must return it
    // unchanged.
    const Bytes reply = {0x18, 0x10, 0x40, 0x08, 0x02, 0x01, 7, 0,    0,
                         0x01, 0,    0,    0,    0,    0,    0, 0x27, 0x06};
    sendto(peer, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    EXPECT_EQ(c.Next(), reply);
    close(peer);

    short h;
    // ldv_open must refuse an address without a port and a port above 65535.
    EXPECT_NE(ldv_open("udp:127.0.0.1", &h), LDV_OK) << "no port";
    EXPECT_NE(ldv_open("udp:127.0.0.1:99999", &h), LDV_OK);
}

TEST(Udp, ServerRefusesABadScenarioWithFileLineAndReason) {
    const std::string path = ::testing::TempDir() + "signsim_bad.ini";
    {
        std::ofstream f(path);
        f << "[IIS1]\nunit_id = 1\nnak = 3\n";
    }
    const std::string err = ::testing::TempDir() + "signsim_bad.err";
    // std::system runs the server with stderr redirected to the .err file; the server never
    // listens because the scenario is refused.
    const std::string cmd = platform::ProgramFolder() +
                            "/zoz-signsim --listen 127.0.0.1:0 --scenario " + path + " 2>" + err;
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream f(err);
    std::string line;
    std::getline(f, line);
    // The section appears in lower case in the message even though the file writes [IIS1].
    EXPECT_EQ(line, "zoz-signsim: " + path + ":3: unknown key 'nak' in [iis1]");
    std::remove(path.c_str());
    std::remove(err.c_str());
}

}  // namespace
