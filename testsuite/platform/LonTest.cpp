// The lon backend over real tun interfaces that play a LON network interface
// (zoz-signsim's TunServer): names, refusals with their reasons, host mode,
// what other senders on the interface write, and an interface that is pulled
// out and plugged in again. Creating a tun interface needs CAP_NET_ADMIN: CI
// runs as root; elsewhere the cases skip with the reason.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Lon.h"
#include "platform/LonSocket.h"
#include "platform/ldv.h"
#include "signsim/Network.h"
#include "signsim/TunServer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The connect request to IIS1 as the link writes it.
const Bytes kConnectIis1 = {0x14, 0x1A, 0x40, 0x08, 0x0C, 0x01, 0x01, 0x00, 0x00, 0x01,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x02, 0x00, 0x03,
                            0x80, 0x80, 0x01, 0x01, 0x21, 0x01, 0x03, 0x22};
// Bound on waiting for one answer of the simulated units.
constexpr int64_t kAnswerBoundMs = 10000;

class LonTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!signsim::TunAvailable(&why)) GTEST_SKIP() << why;
        platform::RegisterLonBackend();
        net_ = std::make_shared<signsim::Network>(signsim::Scenario::Default());
    }
    void TearDown() override {
        for (short h : handles_) ldv_close(h);
    }

    // A name of our own for an interface: short, and unique to this process.
    std::string Name(char tag) const {
        return "zl" + std::to_string(getpid() % 1000000) + tag;
    }

    std::unique_ptr<signsim::TunServer> Plug(const std::string& name,
                                             signsim::TunServer::Options options = {}) {
        std::string error;
        auto server = signsim::TunServer::Start(name, net_, options, error);
        EXPECT_TRUE(server) << error;
        return server;
    }

    short Open(const std::string& device) {
        short h = -1;
        const short st = ldv_open(device.c_str(), &h);
        EXPECT_EQ(st, LDV_OK) << device << ": " << platform::LdvOpenProblem();
        if (st == LDV_OK) {
            handles_.push_back(h);
            ldv_register_event(h, &arrived_);
        }
        return st == LDV_OK ? h : -1;
    }
    void Close(short h) {
        std::erase(handles_, h);
        EXPECT_EQ(ldv_close(h), LDV_OK);
    }

    // The next message, waiting for it; empty when none came in time.
    Bytes Next(short h, int64_t boundMs = kAnswerBoundMs) {
        uint8_t buf[600];
        for (;;) {
            arrived_.Reset();
            const short st = ldv_read(h, buf, sizeof buf);
            if (st == LDV_OK) {
                // The length is the message's own: its second byte plus two.
                return Bytes(buf, buf + buf[1] + 2);
            }
            if (st != LDV_NO_MSG && st != LDV_DEVICE_ERROR) {
                ADD_FAILURE() << "ldv_read " << st;
                return {};
            }
            if (!arrived_.Wait(boundMs)) return {};
        }
    }

    std::shared_ptr<signsim::Network> net_;
    platform::Event arrived_;
    std::vector<short> handles_;
};

// IIS1's answer to kConnectIis1: an incoming message whose frame (from
// byte 17: STX, LEN, TYPE, BLOCK, NODE, EM, COM) comes from node 1 with the
// request's command plus one.
bool IsAnswerOfIis1(const Bytes& msg) {
    return msg.size() > 25 && msg[0] == 0x18 && msg[17] == 0x02 && msg[23] == 0x01 &&
           msg[25] == 0x02;
}

TEST_F(LonTest, EveryNameOfTheInterfaceExchangesInHostMode) {
    const std::string name = Name('a');
    auto tun = Plug(name);
    ASSERT_TRUE(tun);
    // LON<n> counts the LON interfaces present, ours among them.
    const std::vector<platform::NetInterface> lon = platform::LonInterfaces();
    size_t number = 0;
    for (size_t i = 0; i < lon.size(); ++i)
        if (lon[i].name == name) number = i + 1;
    ASSERT_NE(number, 0u) << platform::LonInterfacesText();
    ASSERT_NE(platform::LonInterfacesText().find(name + " (up)"), std::string::npos);

    size_t opens = 0;
    for (const std::string& device :
         {"lon:" + name, name, "LON" + std::to_string(number), "Lon" + std::to_string(number)}) {
        SCOPED_TRACE(device);
        const short h = Open(device);
        ASSERT_GE(h, 0);
        ++opens;
        ASSERT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_OK);
        const Bytes answer = Next(h);
        EXPECT_TRUE(IsAnswerOfIis1(answer)) << answer.size();
        Close(h);
        // Host mode on every open, layer 2 again on every close.
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < opens; ++i) {
            expected.push_back(0);
            expected.push_back(1);
        }
        EXPECT_EQ(tun->ModeCommands(), expected);
    }
}

TEST_F(LonTest, HeaderlessInterfaceServesUnderItsOwnName) {
    const std::string name = Name('n');
    auto tun = Plug(name, {.lonType = false});
    ASSERT_TRUE(tun);
    EXPECT_EQ(platform::LonInterfacesText().find(name), std::string::npos)
        << "a header-less interface is no numbered LON interface";
    const short h = Open("lon:" + name);
    ASSERT_GE(h, 0);
    ASSERT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_OK);
    EXPECT_TRUE(IsAnswerOfIis1(Next(h)));
}

TEST_F(LonTest, RefusalsSayWhyInOneLine) {
    const std::string down = Name('d');
    auto downTun = Plug(down, {.up = false});
    ASSERT_TRUE(downTun);
    const struct {
        std::string device;
        std::vector<std::string> why;
    } cases[] = {
        {"lon:lo", {"lon:lo: lo is not a LON interface (hardware type 772)", "LON interfaces here:"}},
        {"lo", {"lo: lo is not a LON interface"}},
        {"lon:zozabsent0",
         {"lon:zozabsent0: no network interface named zozabsent0; LON interfaces here: "}},
        {"lon:" + down, {"the interface " + down + " is down"}},
        {"lon:../x", {"\"../x\" is not a possible interface name"}},
        {"lon:abcdefghijklmnop", {"is not a possible interface name"}},
        {"LON999", {"LON999: no LON interface number 999; LON interfaces here: "}},
        {"zozabsent0", {"zozabsent0: no network interface of that name"}},
        // The driver's own name of an absent interface is no count of others.
        {"lon999", {"lon999: no network interface named lon999; LON interfaces here: "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        short h = -1;
        EXPECT_NE(ldv_open(c.device.c_str(), &h), LDV_OK);
        const std::string why = platform::LdvOpenProblem();
        for (const std::string& part : c.why) EXPECT_NE(why.find(part), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
    // Nothing was written to the interface that is down.
    EXPECT_EQ(downTun->MessagesIn(), 0u);
}

// Another program on the same interface (the driver's daemon, a capture)
// writes messages too; the packet socket must not take them for answers.
TEST_F(LonTest, WhatAnotherSenderWritesIsNoAnswer) {
    const std::string name = Name('s');
    auto tun = Plug(name);
    ASSERT_TRUE(tun);
    const short h = Open("lon:" + name);
    ASSERT_GE(h, 0);

    const int other = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(platform::kLonProtocol));
    ASSERT_GE(other, 0) << std::strerror(errno);
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(platform::kLonProtocol);
    addr.sll_ifindex = static_cast<int>(if_nametoindex(name.c_str()));
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A well-formed uplink message with a frame from IIS1, written by the
    // other program: it goes out on the interface, it did not come in.
    Bytes fake = kConnectIis1;
    fake[0] = 0x18;
    ASSERT_EQ(send(other, fake.data(), fake.size(), 0), static_cast<ssize_t>(fake.size()));
    ASSERT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_OK);
    const Bytes answer = Next(h);
    EXPECT_TRUE(IsAnswerOfIis1(answer));
    EXPECT_NE(answer, fake);
    // The answer came after the fake went out: nothing else waits.
    uint8_t buf[600];
    EXPECT_EQ(ldv_read(h, buf, sizeof buf), LDV_NO_MSG);
    close(other);
}

TEST_F(LonTest, MessageLongerThanTheBufferIsDropped) {
    const std::string name = Name('b');
    auto tun = Plug(name);
    ASSERT_TRUE(tun);
    const short h = Open("lon:" + name);
    ASSERT_GE(h, 0);
    arrived_.Reset();
    ASSERT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_OK);
    ASSERT_TRUE(arrived_.Wait(kAnswerBoundMs));
    uint8_t small[10];
    EXPECT_EQ(ldv_read(h, small, sizeof small), LDV_BUFFER_TOO_SMALL);
    EXPECT_EQ(ldv_read(h, small, sizeof small), LDV_NO_MSG);
}

// The USB interface pulled out while open: writes fail as a device error at
// once, nothing hangs, and once it is back under its name the same handle
// reaches the units again.
TEST_F(LonTest, UnpluggedInterfaceFailsAndServesAgainWhenBack) {
    const std::string name = Name('u');
    auto tun = Plug(name);
    ASSERT_TRUE(tun);
    const short h = Open("lon:" + name);
    ASSERT_GE(h, 0);
    ASSERT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_OK);
    ASSERT_TRUE(IsAnswerOfIis1(Next(h)));

    tun.reset();
    EXPECT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_DEVICE_ERROR);
    EXPECT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_DEVICE_ERROR);
    uint8_t buf[600];
    EXPECT_NE(ldv_read(h, buf, sizeof buf), LDV_OK);

    tun = Plug(name);
    ASSERT_TRUE(tun);
    ASSERT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_OK);
    EXPECT_TRUE(IsAnswerOfIis1(Next(h)));
    EXPECT_EQ(tun->ModeCommands(), std::vector<uint8_t>{0}) << "host mode again";
    Close(h);
    EXPECT_EQ(tun->ModeCommands(), (std::vector<uint8_t>{0, 1}));
}

// Sets the interface up or down, as its driver does.
bool SetInterfaceUp(const std::string& name, bool up) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    bool ok = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags = static_cast<short>(up ? ifr.ifr_flags | IFF_UP : ifr.ifr_flags & ~IFF_UP);
        ok = ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    }
    if (s >= 0) close(s);
    return ok;
}

// Taken down while open: writes are device errors until it is up again,
// then the same handle reaches the units.
TEST_F(LonTest, DownedInterfaceFailsUntilItIsUpAgain) {
    const std::string name = Name('w');
    auto tun = Plug(name);
    ASSERT_TRUE(tun);
    const short h = Open("lon:" + name);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(SetInterfaceUp(name, false));
    EXPECT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_DEVICE_ERROR);
    EXPECT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_DEVICE_ERROR);
    ASSERT_TRUE(SetInterfaceUp(name, true));
    ASSERT_EQ(ldv_write(h, kConnectIis1.data(), kConnectIis1.size()), LDV_OK);
    EXPECT_TRUE(IsAnswerOfIis1(Next(h)));
    EXPECT_EQ(tun->ModeCommands(), (std::vector<uint8_t>{0, 0})) << "host mode again";
}

// Closing while the interface is gone neither hangs nor writes.
TEST_F(LonTest, ClosingAfterTheInterfaceWentEndsAtOnce) {
    const std::string name = Name('c');
    auto tun = Plug(name);
    ASSERT_TRUE(tun);
    const short h = Open("lon:" + name);
    ASSERT_GE(h, 0);
    tun.reset();
    Close(h);
    short again = -1;
    EXPECT_NE(ldv_open(("lon:" + name).c_str(), &again), LDV_OK);
    EXPECT_NE(platform::LdvOpenProblem().find("no network interface named " + name),
              std::string::npos);
}

}  // namespace
