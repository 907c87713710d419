#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

#include <sys/mman.h>

// Memory for whole pictures and whole files. The kernel faults a fresh block
// in one 4 KiB page at a time on first touch, and for a block of tens of
// megabytes those faults cost several times the copy that fills it. So a
// block of LargeBlockSize or more is whole huge pages, aligned to them, and
// the kernel is asked (MADV_HUGEPAGE) to back it with huge pages, one fault
// for each 2 MiB. Where transparent huge pages are off the advice is ignored
// and the block is ordinary memory. Smaller blocks come from malloc.
template <class T>
class LargeBlockAllocator {
public:
    using value_type = T;

    static constexpr std::size_t HugePageSize = std::size_t(2) << 20;
    static constexpr std::size_t LargeBlockSize = 2 * HugePageSize;

    LargeBlockAllocator() noexcept = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > (std::numeric_limits<std::size_t>::max() - HugePageSize) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes < LargeBlockSize) {
            p = std::malloc(bytes == 0 ? 1 : bytes);
        } else {
            // Whole huge pages, aligned, so that every part of the block can get one.
            const std::size_t rounded = (bytes + HugePageSize - 1) / HugePageSize * HugePageSize;
            p = std::aligned_alloc(HugePageSize, rounded);
            if (p != nullptr)
                ::madvise(p, rounded, MADV_HUGEPAGE);
        }
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const LargeBlockAllocator<U>&) const noexcept
    {
        return false;
    }
};
