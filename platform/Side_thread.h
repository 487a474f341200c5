#pragma once

#include <functional>
#include <memory>

// Work done beside the calling thread, on a thread of its own that starts on another processor
// than the caller's where the process may use another one: a new thread otherwise often waits
// behind its creator on the creator's processor, which defeats the point of it. The work runs on
// the caller's thread when no thread can be started.
class Side_Thread {
public:
    explicit Side_Thread(std::function<void()> work);
    ~Side_Thread(); // joins
    Side_Thread(const Side_Thread &) = delete;
    Side_Thread &operator=(const Side_Thread &) = delete;

    // Until the work has ended.
    void Join();

    // Whether work can run beside the caller at all: the process may use more than one processor.
    static bool Useful();

private:
    struct Running;
    std::unique_ptr<Running> Thread;
};
