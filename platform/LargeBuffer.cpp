#include "platform/LargeBuffer.h"

#include <cstdlib>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

LargeBuffer::~LargeBuffer() { Free(); }

bool LargeBuffer::Allocate(size_t size) {
    Free();
    if (size == 0) {
        return true;
    }
    if (size < kHugePage) {
        // Small buffers come from the heap (and stay visible to memory checkers).
        m_data = static_cast<uint8_t*>(std::calloc(size, 1));
        if (!m_data) {
            return false;
        }
        m_size = size;
        return true;
    }
    // Map one huge page more than needed and cut the start to a huge-page boundary,
    // so every huge page of the buffer can be backed by one.
    const size_t length = RoundUp(size, kHugePage);
    const size_t mapped = length + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return false;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = RoundUp(start, kHugePage);
    const size_t head = aligned - start;
    const size_t tail = mapped - head - length;
    if (head > 0) {
        munmap(raw, head);
    }
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    m_data = reinterpret_cast<uint8_t*>(aligned);
    m_size = size;
    m_mapped = length;
    madvise(m_data, m_mapped, MADV_HUGEPAGE);  // a hint: failure only costs speed
    return true;
}

void LargeBuffer::Free() {
    if (m_mapped > 0) {
        munmap(m_data, m_mapped);
    } else {
        std::free(m_data);
    }
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

}  // namespace platform
