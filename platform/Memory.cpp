/*
 * Asks for huge pages over the whole pages inside a buffer; without MADV_HUGEPAGE it does nothing.
 */
#include "platform/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

void AdviseLargeBuffer(void* p, std::size_t n) {
#ifdef MADV_HUGEPAGE
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, p 5000 and n 10000: begin rounds up to 8192 and end down to 12288.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) / page * page;
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace platform
