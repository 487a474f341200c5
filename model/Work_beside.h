#pragma once

#include "platform/Processors.h"

#include <algorithm>
#include <cstddef>
#include <future>
#include <system_error>
#include <utility>

// Work over fewer bytes than this is done on the thread that needs it: starting a thread would
// cost more than it saves.
inline constexpr std::size_t Smallest_Work_Beside = 512 * 1024;

// The parts that work over that many bytes is shared out in, one thread each, the one that asks
// included: none smaller than smallest_part, and no more than the processors.
inline std::size_t Parts_Of(std::size_t bytes, std::size_t smallest_part)
{
    constexpr std::size_t Most_Parts = 4;
    return std::max<std::size_t>(1,
                                 std::min<std::size_t>({Most_Parts, bytes / std::max<std::size_t>(smallest_part, 1),
                                                        std::size_t{Usable_Processors()}}));
}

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
