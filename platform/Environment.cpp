/*
 * EnvironmentValue copies the text getenv returns and treats a null name as unset; EndProcessNow
 * calls std::_Exit.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace platform {

bool EnvironmentValue(const char* name, std::string& value) {
    const char* found = name ? std::getenv(name) : nullptr;
    if (!found) return false;
    value = found;
    return true;
}

void EndProcessNow(int code) { std::_Exit(code); }

}  // namespace platform
