// The memory a load may take is bounded by the process's own limits as well as by the system's.
#include "platform/Available_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

// The process's address space now, in bytes.
int64_t Address_Space()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoll(line.substr(7)) * 1024;
    return -1;
}

TEST(Platform_Available_Memory, AnAddressSpaceLimitBoundsWhatIsLeft)
{
    constexpr int64_t Megabyte = 1024 * 1024;
    const int64_t unbounded = Available_Memory();
    ASSERT_GT(unbounded, 64 * Megabyte);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const int64_t used = Address_Space();
    ASSERT_GT(used, 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(used + 64 * Megabyte);
    if (saved.rlim_max != RLIM_INFINITY && lowered.rlim_cur > saved.rlim_max)
        GTEST_SKIP() << "the hard limit leaves no room";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const int64_t bounded = Available_Memory();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    // What the process already uses counts against the limit; a little may have been mapped since.
    EXPECT_LE(bounded, 64 * Megabyte);
    EXPECT_GT(bounded, 32 * Megabyte);
    EXPECT_LE(bounded, unbounded);
}

} // namespace
