// The process's environment.
#pragma once

#include <string>

namespace platform {

// The value of an environment variable; false (value untouched) when it is
// not set. A variable set to the empty text gives true and "".
bool EnvironmentValue(const char* name, std::string& value);

}  // namespace platform
