#include "model/Element_storage.h"

#include "model/Depth_element.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>

#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TK360R_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TK360R_ADDRESS_SANITIZER 1
#endif

#ifdef TK360R_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// One huge page; blocks are aligned to their size, so the block of a component is found from
// its address alone.
constexpr std::size_t Block_Size = std::size_t{2} << 20;
constexpr std::size_t Header_Size = 64;
#ifdef TK360R_ADDRESS_SANITIZER
// Poisoned bytes after each component, so that the address sanitizer still sees a write past
// its end, as it would on the heap.
constexpr std::size_t Guard_Size = 64;
#else
constexpr std::size_t Guard_Size = 0;
#endif
constexpr std::size_t Room_Size = (sizeof(Depth_Element) + Guard_Size + alignof(std::max_align_t) - 1) /
                                  alignof(std::max_align_t) * alignof(std::max_align_t);
static_assert(alignof(Depth_Element) <= alignof(std::max_align_t));
static_assert(element_storage::Kept_Limit >= 100000 * Room_Size, "the kept blocks hold a project of 100,000");

// How many components of its block are still to be released. While a thread still takes from
// the block, the count also holds Unclaimed less the components taken, so that it cannot reach
// zero before the thread lets the block go.
constexpr std::uint64_t Unclaimed = std::uint64_t{1} << 40;
struct Block_Header {
    std::atomic<std::uint64_t> Outstanding{Unclaimed};
};
static_assert(sizeof(Block_Header) <= Header_Size);

void Poison(void *start, std::size_t size)
{
#ifdef TK360R_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(start, size);
#else
    (void)start;
    (void)size;
#endif
}

void Unpoison(void *start, std::size_t size)
{
#ifdef TK360R_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(start, size);
#else
    (void)start;
    (void)size;
#endif
}

// Released blocks kept for the next components, so that a project opened again, or another one,
// writes to memory that is already mapped instead of memory the system must first clear. They
// are kept up to Kept_Limit and marked free to the system, which takes them back when it runs
// short; beyond the limit a released block is unmapped at once. Constant-initialised with a
// trivial destructor, so that components released while the program exits still find it.
struct Kept_Blocks {
    std::mutex Lock;
    std::array<void *, element_storage::Kept_Limit / Block_Size> Blocks{};
    std::size_t Count = 0;

    void *Take() noexcept
    {
        const std::lock_guard<std::mutex> guard(Lock);
        return Count > 0 ? Blocks[--Count] : nullptr;
    }

    bool Keep(void *block) noexcept
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (Count == Blocks.size())
            return false;
        Blocks[Count++] = block;
        return true;
    }
};
static_assert(std::is_trivially_destructible_v<Kept_Blocks>);
constinit Kept_Blocks Kept;

// An address space of Block_Size aligned to its size.
void *Map_Aligned()
{
    // Twice the size is mapped so that an aligned block lies within it; the rest is unmapped.
    void *const mapped = ::mmap(nullptr, 2 * Block_Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t block = (first + Block_Size - 1) & ~(Block_Size - 1);
    if (block > first)
        ::munmap(mapped, block - first);
    if (const std::uintptr_t after = block + Block_Size; after < first + 2 * Block_Size)
        ::munmap(reinterpret_cast<void *>(after), first + 2 * Block_Size - after);
    void *const start = reinterpret_cast<void *>(block);
    ::madvise(start, Block_Size, MADV_HUGEPAGE); // a hint; without huge pages the block still works
    return start;
}

Block_Header *Take_Block()
{
    void *start = Kept.Take();
    if (!start)
        start = Map_Aligned();
#ifdef TK360R_ADDRESS_SANITIZER
    __lsan_register_root_region(start, Block_Size); // texts on the heap are reached from here
#endif
    Poison(start, Block_Size);
    Unpoison(start, Header_Size);
    return new (start) Block_Header;
}

void Give_Back_Block(Block_Header *header)
{
    header->~Block_Header();
    void *const start = header;
#ifdef TK360R_ADDRESS_SANITIZER
    __lsan_unregister_root_region(start, Block_Size);
#endif
    // What the block held is of no further use: the system may drop its pages rather than
    // keep them, and a block taken again holds either its old bytes or zeros.
    Poison(start, Block_Size); // before it is kept, as another thread may take it at once
    if (::madvise(start, Block_Size, MADV_FREE) == 0 && Kept.Keep(start))
        return;
    Unpoison(start, Block_Size);
    ::munmap(start, Block_Size);
}

// Lowers the block's count; the block is given back when nothing is left to release.
void Settle(Block_Header *header, std::uint64_t released) noexcept
{
    if (header->Outstanding.fetch_sub(released, std::memory_order_acq_rel) == released)
        Give_Back_Block(header);
}

// The block a thread takes components from.
struct Thread_Block {
    ~Thread_Block() { Let_Go(); }

    void Let_Go() noexcept
    {
        if (!Header)
            return;
        Settle(Header, Unclaimed - Taken);
        Header = nullptr;
    }

    void *Take()
    {
        if (!Header || Next + Room_Size > reinterpret_cast<char *>(Header) + Block_Size) {
            Block_Header *const fresh = Take_Block();
            Let_Go();
            Header = fresh;
            Next = reinterpret_cast<char *>(Header) + Header_Size;
            Taken = 0;
        }
        void *const room = Next;
        Next += Room_Size;
        ++Taken;
        Unpoison(room, sizeof(Depth_Element));
        return room;
    }

    Block_Header *Header = nullptr;
    char *Next = nullptr;
    std::uint64_t Taken = 0;
};

thread_local Thread_Block Current;

} // namespace

namespace element_storage {

void *Allocate()
{
    return Current.Take();
}

void Release(void *room) noexcept
{
    Poison(room, sizeof(Depth_Element));
    Settle(reinterpret_cast<Block_Header *>(reinterpret_cast<std::uintptr_t>(room) & ~(Block_Size - 1)), 1);
}

} // namespace element_storage
