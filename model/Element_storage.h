#pragma once

#include <cstddef>

// Where components live. Components are taken from large blocks instead of one heap allocation
// each: a project of many components then costs a few system calls and, where the system offers
// them, a few huge pages, instead of a page fault every few components. Each thread takes from a
// block of its own; a component may be released on any thread. When the last component taken
// from a block is released, the block is kept for the components to come, up to Kept_Limit
// bytes of blocks, and marked free to the system, which takes its pages back when it runs short;
// beyond the limit a block goes back to the system at once.
namespace element_storage {

// Bytes of released blocks kept at most: room for the components of a project of 100,000.
inline constexpr std::size_t Kept_Limit = std::size_t{80} << 20;

// Room for one Depth_Element; throws std::bad_alloc when the system has no memory left.
void *Allocate();
// Room given by Allocate, on any thread.
void Release(void *room) noexcept;

} // namespace element_storage
