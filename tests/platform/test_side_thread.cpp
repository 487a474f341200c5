// Work beside the caller: it runs on a thread of its own, kept off the caller's processor, and
// Join (or the end of the thread's owner) waits for it.
#include "platform/Side_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace {

cpu_set_t Affinity_Of_This_Thread()
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    pthread_getaffinity_np(pthread_self(), sizeof processors, &processors);
    return processors;
}

TEST(Platform_Side_Thread, WorkRunsOnAThreadOfItsOwnAndJoinWaitsForIt)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id worker;
    std::atomic<bool> ended{false};
    Side_Thread thread([&] {
        worker = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = true;
    });
    thread.Join();
    EXPECT_TRUE(ended);
    EXPECT_NE(worker, caller);
    thread.Join(); // a second time returns at once
}

TEST(Platform_Side_Thread, ItsOwnerWaitsForItWhenItGoes)
{
    std::atomic<bool> ended{false};
    {
        const Side_Thread thread([&ended] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = true;
        });
    }
    EXPECT_TRUE(ended);
}

// Whether a side thread is worth starting follows the processors the process may use.
TEST(Platform_Side_Thread, IsUsefulOnlyWithMoreThanOneProcessor)
{
    const cpu_set_t before = Affinity_Of_This_Thread();
    if (CPU_COUNT(&before) < 2)
        GTEST_SKIP() << "the process may use one processor only";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; CPU_COUNT(&one) == 0; ++cpu)
        if (CPU_ISSET(cpu, &before))
            CPU_SET(cpu, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    const bool alone = Side_Thread::Useful();
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    EXPECT_FALSE(alone);
    EXPECT_TRUE(Side_Thread::Useful());
}

// On two processors the caller runs on one of them; the work is given the other one alone.
TEST(Platform_Side_Thread, WorkIsKeptOffTheCallersProcessor)
{
    const cpu_set_t before = Affinity_Of_This_Thread();
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
        if (CPU_ISSET(cpu, &before))
            CPU_SET(cpu, &two);
    if (CPU_COUNT(&two) < 2)
        GTEST_SKIP() << "the process may use one processor only";
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof two, &two), 0);
    cpu_set_t work;
    Side_Thread([&work] { work = Affinity_Of_This_Thread(); }).Join();
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    cpu_set_t outside;
    CPU_AND(&outside, &work, &two);
    EXPECT_EQ(CPU_COUNT(&work), 1);
    EXPECT_EQ(CPU_COUNT(&outside), 1); // one of the caller's two
}

} // namespace
