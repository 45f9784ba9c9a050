#pragma once

// Runs a test case as an ordinary user. CI runs the suite as root, and root
// may write a read-only file or open any socket, so the cases that guard
// permissions would never be checked there. Under root the current test is run
// again in a child process of this binary as the user `nobody` (uid and gid
// 65534, no supplementary groups) with a fresh home folder of its own; the
// child's verdict becomes this test's. Under any other user the case simply
// runs here.
//
//   TEST(Suite, Case) {
//       ZOZ_AS_ORDINARY_USER();
//       ... the case, run by an ordinary user ...
//   }

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace zoztest {

constexpr uid_t kOrdinaryUid = 65534;
constexpr gid_t kOrdinaryGid = 65534;

struct AsUserOutcome {
    enum Kind {
        RunHere,  // not root: run the case in this process
        Passed,   // run by the child, passed
        Failed,   // run by the child, failed (output holds why)
        Skipped,  // neither here nor in a child: why says why
    } kind = RunHere;
    std::string why;
    std::string output;  // what the child printed
};

// Runs the current test again as the ordinary user when this process is root.
// `extraGroups`: supplementary groups the child keeps (e.g. a group that a
// permission test is about).
AsUserOutcome RunCurrentTestAsOrdinaryUser(const std::vector<gid_t>& extraGroups = {});

// The home folder the child runs with (owned by the ordinary user); empty in
// the parent.
std::string OrdinaryUserHome();

}  // namespace zoztest

#define ZOZ_AS_ORDINARY_USER_WITH_GROUPS(groups)                                      \
    do {                                                                              \
        const ::zoztest::AsUserOutcome zozAsUser_ =                                   \
            ::zoztest::RunCurrentTestAsOrdinaryUser(groups);                          \
        if (zozAsUser_.kind == ::zoztest::AsUserOutcome::Skipped)                     \
            GTEST_SKIP() << zozAsUser_.why;                                           \
        if (zozAsUser_.kind == ::zoztest::AsUserOutcome::Failed)                      \
            FAIL() << "as user 65534: " << zozAsUser_.why << "\n" << zozAsUser_.output; \
        if (zozAsUser_.kind == ::zoztest::AsUserOutcome::Passed) return;              \
    } while (0)

#define ZOZ_AS_ORDINARY_USER() ZOZ_AS_ORDINARY_USER_WITH_GROUPS({})
