#pragma once

// The in-process zozctl fixture: the whole command line through zozctl::Main
// against the simulated sign network, with the streams and the questions
// captured, in a program folder and home of the test's own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "SetFiles.h"
#include "signsim/SimBackends.h"

namespace ctltest {

using nlohmann::json;

class CaptureOutput final : public zozctl::Output {
public:
    std::string out, err;
    // Called with all of standard output so far after each write.
    std::function<void(const std::string&)> onOut;

    void Out(const std::string& text) override {
        out += text;
        if (onOut) onOut(out);
    }
    void Err(const std::string& text) override { err += text; }
    bool OutIsTerminal() const override { return false; }
};

// Answers questions from a script; with the script used up there is nobody
// to ask, as without a terminal.
class ScriptedPrompt final : public zozctl::Prompt {
public:
    std::deque<bool> answers;
    std::vector<std::string> asked;

    std::optional<bool> Ask(const std::string& question, zozctl::Output&) override {
        asked.push_back(question);
        if (answers.empty()) return std::nullopt;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct Result {
    int code;
    std::string out, err;
    std::vector<std::string> asked;

    json Json() const { return json::parse(out); }
};

class CtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        signsim::RegisterLdvBackends();
        const CaseFolders f = MakeCaseFolders("zozctl-ip-", ZOZ_DIST_DIR);
        root_ = f.root;
        home_ = f.home;
        folder_ = f.folder;
        // The shipped configuration keeps its folders in the home folder.
        if (const char* h = std::getenv("HOME")) oldHome_ = h;
        ::setenv("HOME", home_.c_str(), 1);
        scenario_ = Scenario("bench", kScenario);
    }
    void TearDown() override {
        if (oldHome_)
            ::setenv("HOME", oldHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::error_code ec;
        if (!std::getenv("ZOZ_KEEP_TEST_FILES")) fs::remove_all(root_, ec);
    }

    // A scenario file; its network lives for the rest of the process.
    std::string Scenario(const std::string& name, const std::string& text) {
        const fs::path p = root_ / (name + ".ini");
        std::ofstream(p) << text;
        return "SIM:" + p.string();
    }

    // zozctl --folder <prog> --device <device> args...
    Result Ctl(const std::vector<std::string>& args, const std::string& device = {}) {
        std::vector<std::string> argv = {"--folder", folder_.string(), "--device",
                                         device.empty() ? scenario_ : device};
        argv.insert(argv.end(), args.begin(), args.end());
        CaptureOutput out;
        out.onOut = onOut_;
        zozctl::Io io{out, prompt_};
        io.interrupt = &interrupt_;
        io.linkTimeouts = linkTimeouts_ ? &*linkTimeouts_ : nullptr;
        io.answerBoundMs = answerBoundMs_;
        const int code = zozctl::Main(argv, io);
        Result r{code, out.out, out.err, prompt_.asked};
        prompt_.asked.clear();
        return r;
    }

    fs::path StoreSet(int kind, const std::string& version) const {
        static const char* folders[] = {"", "SIGNAPP", "SIGNBOOT", "SIGNIIS", "SIGNSDS", "SIGNEDS"};
        return home_ / "RX9ZOZ/Software" / folders[kind] / version;
    }

    fs::path root_, home_, folder_;
    std::optional<std::string> oldHome_;
    std::string scenario_;
    ScriptedPrompt prompt_;
    std::atomic<bool> interrupt_{false};
    std::function<void(const std::string&)> onOut_;
    // Shorter answer time-outs for the link, and zozctl's own bound, where a
    // case needs them.
    std::optional<ZOZ::Communication::tLINK_TIMEOUTS> linkTimeouts_;
    int64_t answerBoundMs_ = 0;
};

}  // namespace ctltest
