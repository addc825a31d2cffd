// Memory with a PROT_NONE page on each side, so a kernel that reads one byte
// before or after its buffer faults instead of passing by luck.
#ifndef VANTREL_TEST_GUARDED_BUFFER_H
#define VANTREL_TEST_GUARDED_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

struct guarded_buffer {
    uint8_t *begin; // first usable byte, right after the leading guard page
    uint8_t *end;   // first byte of the trailing guard page
    size_t mapped;
};

inline guarded_buffer guarded_buffer_make(size_t usable_pages)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t mapped = (usable_pages + 2) * page;
    void *base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        std::abort();
    uint8_t *bytes = static_cast<uint8_t *>(base);
    mprotect(bytes, page, PROT_NONE);
    mprotect(bytes + (usable_pages + 1) * page, page, PROT_NONE);
    return {bytes + page, bytes + (usable_pages + 1) * page, mapped};
}

inline void guarded_buffer_free(guarded_buffer *buf)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    munmap(buf->begin - page, buf->mapped);
}

#endif
