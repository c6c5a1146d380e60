// Memory hints for large buffers.
#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the whole pages inside [p, p + n) with large pages
// when it can: a buffer of many megabytes then costs fewer page faults when
// it is first filled. Only a hint; nothing happens on failure.
void AdviseLargeBuffer(void* p, std::size_t n);

}  // namespace platform
