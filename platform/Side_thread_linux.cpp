#include "platform/Side_thread.h"

#include "platform/Processors.h"

#include <pthread.h>
#include <sched.h>

struct Side_Thread::Running {
    std::function<void()> Work;
    pthread_t Handle{};
};

namespace {

void *Run(void *running)
{
    static_cast<std::function<void()> *>(running)->operator()();
    return nullptr;
}

// The processors the process may use but the one the caller runs on; all of them when that is
// the only one.
cpu_set_t Other_Processors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return allowed;
    const int current = sched_getcpu();
    if (current >= 0 && CPU_COUNT(&allowed) > 1)
        CPU_CLR(current, &allowed);
    return allowed;
}

bool Start(pthread_t &handle, std::function<void()> &work)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    const cpu_set_t processors = Other_Processors();
    if (CPU_COUNT(&processors) > 0)
        pthread_attr_setaffinity_np(&attributes, sizeof processors, &processors);
    const bool started = pthread_create(&handle, &attributes, &Run, &work) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

} // namespace

Side_Thread::Side_Thread(std::function<void()> work) : Thread(std::make_unique<Running>())
{
    Thread->Work = std::move(work);
    if (Start(Thread->Handle, Thread->Work))
        return;
    Thread->Work();
    Thread.reset();
}

Side_Thread::~Side_Thread()
{
    Join();
}

bool Side_Thread::Useful()
{
    return Usable_Processors() > 1;
}

void Side_Thread::Join()
{
    if (!Thread)
        return;
    pthread_join(Thread->Handle, nullptr);
    Thread.reset();
}
