#include "platform/Thread_heap.h"

#include <cstdlib>
#include <vector>

// glibc gives each thread beside the main one an arena of its own, and grows that arena by no
// more than each allocation needs: one mprotect a page, which stops the page faults of every other
// thread while it runs. Room the arena grew into once stays open after it is freed and handed
// back, so growing it in pieces below the size that would be mapped apart (128 KiB) and freeing
// them leaves the room open at one call a piece.
void Ready_Thread_Heap(std::size_t bytes)
{
    constexpr std::size_t Piece = 120 * 1024;
    std::vector<void *> pieces;
    pieces.reserve(bytes / Piece + 1);
    for (std::size_t got = Piece; got <= bytes; got += Piece) { // less than a piece it grows by anyway
        void *const piece = std::malloc(Piece);
        if (!piece)
            break;
        pieces.push_back(piece);
    }
    for (void *piece : pieces)
        std::free(piece);
}
