#pragma once

#include "model/Depth_element.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

// New components for the loader of a large project, made ahead on threads beside it. The memory
// of a hundred thousand components comes fresh from the system a page at a time, and taking it
// costs several times what reading their records does; threads of their own take it on several
// processors at once while the loader reads. Each thread allocates from its own part of the normal
// heap, where the components stay until they are freed as any other.
class Component_Supply {
public:
    // Ready to hand out components like Depth_Element::Make_To_Load(fresh), count of them made
    // ahead where so many are worth threads; fresh must outlive the supply.
    Component_Supply(const Depth_Element &fresh, std::size_t count);
    // Stops the threads and frees what was made and not taken.
    ~Component_Supply();
    Component_Supply(const Component_Supply &) = delete;
    Component_Supply &operator=(const Component_Supply &) = delete;

    // The next component: one made ahead, or, past those or when none could be made, one made now.
    std::unique_ptr<Depth_Element> Next();

    // Components are made a block at a time, so that the threads meet seldom, and no more than
    // Lead blocks ahead of the one being taken from: a load holds its file and its components
    // at once only that far, and one that fails early leaves little made for nothing.
    static constexpr std::size_t Block = 1024;
    static constexpr std::size_t Lead = 8;

private:
    void Make_Ahead(std::size_t share);
    // Makes the blocks no one has claimed yet, up to block `needed`.
    void Make_Up_To(std::size_t needed);
    void Make_Block(std::size_t block);

    const Depth_Element &Fresh;
    std::vector<std::unique_ptr<Depth_Element>> Made;
    const std::size_t Blocks;
    std::unique_ptr<std::atomic<bool>[]> Block_Made;
    std::atomic<std::size_t> Next_Block{0};   // the first block no one has claimed
    std::atomic<std::size_t> Taking_Block{0}; // the block being taken from; Blocks once stopped
    std::size_t Taken = 0;
    std::vector<std::jthread> Makers;
};
