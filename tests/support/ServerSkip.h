#pragma once
// A test that needs one of the servers that tests/servers/with-servers.sh starts: without it
// the test is skipped with the reason, except in CI (CI=true), where every server must run and
// a missing one fails the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool RunningInCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

#define TSN_SKIP_WITHOUT_SERVER(reason)                                                                                \
    do {                                                                                                               \
        if (RunningInCi())                                                                                             \
            GTEST_FAIL() << (reason) << " (CI runs every server)";                                                     \
        else                                                                                                           \
            GTEST_SKIP() << (reason);                                                                                  \
    } while (false)
