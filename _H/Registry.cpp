#include "_H/Registry.h"

#include <string>

#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace {

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first word of the file; false when the file cannot be read, holds no
// word, or its word is longer than `max`.
bool FirstWord(const char* fileName, unsigned int max, std::string& word) {
    if (!fileName || !*fileName) return false;
    platform::FileStream in(platform::OpenForReading(fileName));
    if (!in) return false;
    int c = in.get();
    while (c != EOF && IsBlank(c)) c = in.get();
    word.clear();
    while (c != EOF && c != '\0' && !IsBlank(c)) {
        if (word.size() == max) return false;
        word.push_back(static_cast<char>(c));
        c = in.get();
    }
    return !word.empty();
}

}  // namespace

RegistryData::RegistryData() : variableName("NNTPSERVER"), fileName(Registry::kServerFile) {}

RegistryData::~RegistryData() = default;

Registry::~Registry() = default;

int Registry::GetDefaultNewsServer(zstring& out, const char* serverFile) {
    RegistryData value;
    value.fileName = serverFile;
    std::string env;
    if (platform::EnvironmentValue(value.variableName.c_str(), env)) {
        // Set, even empty, it is the user's value.
        if (env.size() > kMaxValue) return 0;
        value.data = env.c_str();
    } else {
        std::string word;
        if (!FirstWord(value.fileName.c_str(), kMaxValue, word)) return 0;
        value.data = word.c_str();
    }
    out = value.data;
    return 1;
}
