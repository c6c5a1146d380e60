// A host-name resolver for tests: dotted addresses and the names the test
// lists resolve, every other name is "not found". While one exists the
// client looks nothing up through the machine's resolver, so no query
// leaves the machine.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/Net.h"

class TestResolver {
public:
    explicit TestResolver(std::map<std::string, std::string> names = {}) {
        platform::SetNetResolver([names](const char* host, std::uint32_t* address, int* error) {
            std::string text = host ? host : "";
            auto it = names.find(text);
            if (it != names.end()) text = it->second;
            in_addr a{};
            if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
                *error = platform::kNetHostNotFound;
                return 0;
            }
            *address = a.s_addr;
            return 1;
        });
    }
    ~TestResolver() { platform::SetNetResolver(nullptr); }
    TestResolver(const TestResolver&) = delete;
    TestResolver& operator=(const TestResolver&) = delete;
};
