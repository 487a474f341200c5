#include "model/Component_supply.h"

#include "model/Work_beside.h"
#include "platform/Thread_heap.h"

#include <algorithm>
#include <new>
#include <system_error>

Component_Supply::Component_Supply(const Depth_Element &fresh, std::size_t count)
    : Fresh(fresh), Made(count), Blocks((count + Block - 1) / Block), Block_Made(new std::atomic<bool>[Blocks]())
{
    // The threads beside the loader make most; it makes blocks too when it catches up. They are
    // not bounded by the processors: a fault on memory fresh from the system waits much of its
    // time on the system (on a virtual machine, on its host) while other threads go on, and on two
    // processors three of them made a large project's components a quarter sooner than one.
    constexpr std::size_t Most_Makers = 3;
    const std::size_t makers = std::min(Most_Makers, count * sizeof(Depth_Element) / Smallest_Work_Beside);
    try {
        for (std::size_t maker = 0; maker < makers; ++maker)
            Makers.emplace_back([this, share = count / makers * sizeof(Depth_Element)] { Make_Ahead(share); });
    } catch (const std::system_error &) {
        // fewer threads: the loader makes the rest
    }
}

Component_Supply::~Component_Supply()
{
    Taking_Block = Blocks;
    Taking_Block.notify_all();
    // The threads end after the block each is making, and are joined before Made goes.
}

std::unique_ptr<Depth_Element> Component_Supply::Next()
{
    const std::size_t index = Taken++;
    if (index >= Made.size())
        return Depth_Element::Make_To_Load(Fresh);
    const std::size_t block = index / Block;
    if (index % Block == 0) {
        Taking_Block = block;
        Taking_Block.notify_all();
    }
    Make_Up_To(block);
    Block_Made[block].wait(false, std::memory_order_acquire);
    if (!Made[index]) // memory ran out on the thread that made it
        return Depth_Element::Make_To_Load(Fresh);
    return std::move(Made[index]);
}

void Component_Supply::Make_Ahead(std::size_t share)
{
    Ready_Thread_Heap(share);
    for (;;) {
        const std::size_t block = Next_Block.fetch_add(1);
        if (block >= Blocks)
            return;
        for (std::size_t taking = Taking_Block; block >= taking + Lead; taking = Taking_Block)
            Taking_Block.wait(taking);
        if (Taking_Block >= Blocks)
            return; // stopped: nobody waits for this block any more
        Make_Block(block);
    }
}

void Component_Supply::Make_Up_To(std::size_t needed)
{
    while (Next_Block <= needed) {
        const std::size_t block = Next_Block.fetch_add(1);
        if (block >= Blocks)
            return;
        Make_Block(block);
    }
}

void Component_Supply::Make_Block(std::size_t block)
{
    const std::size_t end = std::min(Made.size(), (block + 1) * Block);
    try {
        for (std::size_t index = block * Block; index < end; ++index)
            Made[index] = Depth_Element::Make_To_Load(Fresh);
    } catch (const std::bad_alloc &) {
        // what is missing is made when it is taken
    }
    Block_Made[block].store(true, std::memory_order_release);
    Block_Made[block].notify_all();
}
