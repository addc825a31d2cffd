// Checks that touch guarded memory run in a forked child (a death test), so
// a kernel that faults fails its own test and the rest go on.
#ifndef VANTREL_TEST_CHILD_CHECK_H
#define VANTREL_TEST_CHILD_CHECK_H

#include <cstdio>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

// Ends the forked child: status 0 when the check found nothing, else 1 with
// the finding on stderr, where the death test shows it.
[[noreturn]] inline void exit_with_finding(const std::string &finding)
{
    if (!finding.empty())
        std::fprintf(stderr, "%s\n", finding.c_str());
    std::fflush(stderr);
    _exit(finding.empty() ? 0 : 1);
}

#define EXPECT_IN_CHILD_FINDS_NOTHING(check) \
    EXPECT_EXIT(exit_with_finding(check), testing::ExitedWithCode(0), "")

#endif
