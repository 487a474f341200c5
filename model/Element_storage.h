#pragma once

// Where components live. Components are taken from large blocks instead of one heap allocation
// each: a project of many components then costs a few system calls and, where the system offers
// them, a few huge pages, instead of a page fault every few components. Each thread takes from a
// block of its own; a component may be released on any thread, and a block goes back to the
// system as soon as the last component taken from it is released.
namespace element_storage {

// Room for one Depth_Element; throws std::bad_alloc when the system has no memory left.
void *Allocate();
// Room given by Allocate, on any thread.
void Release(void *room) noexcept;

} // namespace element_storage
