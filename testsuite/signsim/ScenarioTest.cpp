// Scenario files: what they set, and how bad ones are refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "signsim/Scenario.h"

namespace {

TEST(Scenario, FileSetsChannelUnitsAndFaults) {
    // A ';' line is a comment, [all] applies to every unit, and section names are matched
    // regardless of case ([sds1]).
    const char* text =
        "; a car with a tired EDS\n"
        "[network]\nseed = 9\nbit_rate = 0\n"
        "[all]\nself_test_ms = 100\n"
        "[EDS]\napp_version = 4.1\nunit_id = 3\nself_test_result = 5\n"
        "drop_rate = 0.25\noversize_len = 501\nforeign_em = 1\nforeign_em_count = 2\n"
        "entry = 2024-03-05 10:05:09 2 12\nentry = 2024-03-06 11:00:00 1 0\n"
        "[sds1]\nabsent = yes\nhistory_count = 0\n"
        "[IIS2]\nhold_ms = 31000\nduplicate_count = -1\nstranger = 4\nstranger_count = 3\n"
        "crc_other_selector = 0x20\nrepeat_first_block = 1\n";
    std::string error;
    auto sc = signsim::ParseScenario(text, "car.ini", &error);
    ASSERT_TRUE(sc) << error;
    EXPECT_EQ(sc->seed, 9u);
    EXPECT_EQ(sc->bitRate, 0u);
    // Unit(7) is the [EDS] unit; below, [sds1] is read as node 3, [IIS2] as node 2 and [IIS1] as
    // node 1.
    const auto& eds = sc->Unit(7);
    EXPECT_EQ(eds.app.major, 4);
    EXPECT_EQ(eds.app.minor, 1);
    EXPECT_EQ(eds.unitId, 3);
    // self_test_ms from [all] reaches the EDS unit too, and unit 1 below.
    EXPECT_EQ(eds.selfTestMs, 100u);
    EXPECT_EQ(eds.selfTestResult, 5);
    EXPECT_DOUBLE_EQ(eds.faults.dropRate, 0.25);
    EXPECT_EQ(eds.faults.oversizeLen, 501);
    EXPECT_EQ(eds.faults.oversizeCount, -1) << "no count: every answer";
    EXPECT_EQ(eds.faults.foreignNode, 1);
    EXPECT_EQ(eds.faults.foreignCount, 2);
    // Each entry line adds one history record: date, time, condition and parameter id.
    ASSERT_EQ(eds.history.size(), 2u);
    EXPECT_EQ(eds.history[0].year, 2024);
    EXPECT_EQ(eds.history[0].condition, 2);
    EXPECT_EQ(eds.history[0].paramId, 12);
    EXPECT_TRUE(sc->Unit(3).faults.absent);
    // history_count = 0 leaves the unit with no history.
    EXPECT_TRUE(sc->Unit(3).history.empty());
    EXPECT_EQ(sc->Unit(1).selfTestMs, 100u);
    EXPECT_FALSE(sc->Unit(1).faults.absent);
    const auto& iis2 = sc->Unit(2).faults;
    EXPECT_EQ(iis2.holdMs, 31000u);
    EXPECT_EQ(iis2.holdCount, -1) << "no count: every answer";
    EXPECT_EQ(iis2.duplicateCount, -1);
    EXPECT_EQ(iis2.strangerNode, 4);
    EXPECT_EQ(iis2.strangerCount, 3);
    EXPECT_EQ(iis2.crcOtherSelector, 0x20);
    EXPECT_EQ(iis2.crcOtherCount, -1);
    // crc_other_selector without a count also gives -1, every answer.
    EXPECT_EQ(iis2.repeatFirstBlock, 1);
    EXPECT_EQ(sc->Unit(1).faults.holdCount, 0) << "faults stay with their unit";
}

TEST(Scenario, DefaultsAreFiveHealthyUnitsWithSomeHistory) {
    auto sc = signsim::Scenario::Default();
    // Default bit rate 78125.
    EXPECT_EQ(sc.bitRate, 78125u);
    for (const auto& u : sc.units) {
        EXPECT_FALSE(u.faults.absent);
        EXPECT_GE(u.history.size(), 24u);
        EXPECT_LE(u.history.size(), 60u);
        EXPECT_LE(u.selfTestMs, 2000u);
        // Default units use their node number as equipment code.
        EXPECT_EQ(u.equipmentCode, u.node);
    }
    // Generated logs repeat with the seed.
    EXPECT_EQ(signsim::GenerateHistory(3, 30, 5)[17].paramId,
              signsim::GenerateHistory(3, 30, 5)[17].paramId);
}

TEST(Scenario, BadFilesAreRefusedWithFileLineAndReason) {
    struct Row {
        const char* text;
        const char* message;
    } rows[] = {
        {"[network]\nbit_rate = fast\n", "bad.ini:2: bad value 'fast' for bit_rate"},
        {"[IIS3]\n", "bad.ini:1: unknown section [iis3]"},
        {"[IIS1\n", "bad.ini:1: section header without ']'"},
        {"[IIS1]\n\ncolour = red\n", "bad.ini:3: unknown key 'colour' in [iis1]"},
        {"[IIS1]\njust words\n", "bad.ini:2: expected key = value"},
        {"seed = 1\n", "bad.ini:1: key 'seed' outside a section"},
        {"[SDS1]\ndrop_rate = 1.5\n", "bad.ini:2: bad value '1.5' for drop_rate"},
        {"[SDS1]\noversize_len = 500\n", "bad.ini:2: bad value '500' for oversize_len"},
        {"[SDS1]\nforeign_em = 5\n", "bad.ini:2: bad value '5' for foreign_em"},
        {"[SDS1]\nstranger = 6\n", "bad.ini:2: bad value '6' for stranger"},
        {"[SDS1]\nduplicate_count = many\n", "bad.ini:2: bad value 'many' for duplicate_count"},
        {"[SDS1]\napp_version = 12\n", "bad.ini:2: bad value '12' for app_version"},
        {"[EDS]\nentry = 2024-13-01 00:00:00 1 2\n", "bad.ini:2: bad value"},
        {"[EDS]\nunit_id = 256\n", "bad.ini:2: bad value '256' for unit_id"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string error;
        EXPECT_FALSE(signsim::ParseScenario(r.text, "bad.ini", &error));
        // rfind at position 0 is a prefix check, so "bad.ini:2: bad value" matches whatever the
        // month row adds after it.
        EXPECT_EQ(error.rfind(r.message, 0), 0u) << error;
    }
}

TEST(Scenario, LoadsFromAFileAndNamesAMissingOne) {
    const std::string path = ::testing::TempDir() + "signsim_scenario.ini";
    {
        std::ofstream f(path);
        // Lines ending in CR LF must parse the same as LF.
        f << "[IIS2]\r\nunit_id = 6\r\n";  // CR LF lines too
    }
    std::string error;
    auto sc = signsim::LoadScenarioFile(path, &error);
    ASSERT_TRUE(sc) << error;
    EXPECT_EQ(sc->Unit(2).unitId, 6);
    // source records the path the scenario was loaded from.
    EXPECT_EQ(sc->source, path);
    std::remove(path.c_str());
    EXPECT_FALSE(signsim::LoadScenarioFile(path, &error));
    EXPECT_EQ(error, path + ":0: cannot open the scenario file");
}

}  // namespace
