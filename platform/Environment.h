// The process's environment, and its end at once.
#pragma once

#include <string>

namespace platform {

// The value of an environment variable; false (value untouched) when it is
// not set. A variable set to the empty text gives true and "".
bool EnvironmentValue(const char* name, std::string& value);

// Ends the process with the exit code at once: no destructor, exit handler
// or stream flush runs.
[[noreturn]] void EndProcessNow(int code);

}  // namespace platform
