#pragma once
// A large zero-filled byte buffer for rings and frame stores.
//
// From 2 MiB up the memory comes straight from the system: it reads as zero, costs
// physical memory only where it is written, and is backed by huge pages where the
// system allows, which keeps two threads streaming through tens of megabytes from
// spending their time on page-table walks. Smaller buffers come from the heap.

#include <cstddef>
#include <cstdint>

namespace platform {

class LargeBuffer {
public:
    LargeBuffer() = default;
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Replaces the buffer by a new zero-filled one of `size` bytes (0 frees it).
    // False, with no buffer held, when the memory could not be had.
    bool Allocate(size_t size);
    void Free();

    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;  // bytes mapped at m_data; 0 when it came from the heap
};

}  // namespace platform
