#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

#include <sys/mman.h>

// Memory for whole pictures and whole files. A fresh block is faulted in one
// 4 KiB page at a time on first touch; for a paper of tens of megabytes that
// costs several times the copy that fills it (a load spent most of its time
// there). Blocks that large ask the kernel for huge pages instead, where it
// gives them on request; elsewhere the request is ignored and nothing changes.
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
