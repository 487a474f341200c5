#pragma once

#include <cstddef>
#include <future>
#include <system_error>
#include <utility>

// Work over fewer bytes than this is done on the thread that needs it: starting a thread would
// cost more than it saves.
inline constexpr std::size_t Smallest_Work_Beside = 512 * 1024;

// Starts work on a thread of its own when it is worth one and one can be had; otherwise the work
// is done when its result is asked for. The future waits for the thread when it is destroyed.
template <class Work> auto Start_Beside(Work work, bool worth_a_thread) -> std::future<decltype(work())>
{
    if (worth_a_thread) {
        try {
            return std::async(std::launch::async, work);
        } catch (const std::system_error &) {
            // no thread to be had: done in turn below
        }
    }
    return std::async(std::launch::deferred, std::move(work));
}
