#pragma once

// A private simulated network for one test, served under its own device name.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "SimClient.h"
#include "signsim/SimBackends.h"

namespace simtest {

class SimNet {
public:
    // `scenario` is INI text; the channel is instant unless it says otherwise.
    explicit SimNet(const std::string& scenario) {
        static std::atomic<int> counter{0};
        name = "SIMTEST-" + std::to_string(++counter);
        std::string error;
        auto sc = signsim::ParseScenario(
            "[network]\nbit_rate = 0\n[all]\nresponse_ms = 0\n" + scenario, name, &error);
        EXPECT_TRUE(sc) << error;
        if (!sc) sc = signsim::Scenario::Default();
        net = std::make_shared<signsim::Network>(*sc);
        signsim::RegisterNetwork(name, net);
        client = std::make_unique<Client>(name);
        EXPECT_TRUE(client->ok);
    }
    ~SimNet() {
        client.reset();
        signsim::UnregisterNetwork(name);
    }
    // Nothing more is on its way: the network has finished all it was doing.
    bool Quiet() { return net->WaitIdle(kAnswerBoundMs) && client->Empty(); }

    std::string name;
    std::shared_ptr<signsim::Network> net;
    std::unique_ptr<Client> client;
};

}  // namespace simtest
