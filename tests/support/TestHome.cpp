#include "tests/support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <fcntl.h>

#include <gtest/gtest.h>

namespace {
const char* const kVars[4] = {"TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
}

TestHome::TestHome() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/harvox-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    const std::string dirs[4] = {tmp(), config(), data(), home()};
    for (int i = 0; i < 4; ++i) {
        ::mkdir(dirs[i].c_str(), 0700);
        const char* old = std::getenv(kVars[i]);
        had_[i] = old != nullptr;
        if (old) saved_[i] = old;
        ::setenv(kVars[i], dirs[i].c_str(), 1);
    }
}

TestHome::~TestHome() {
    for (int i = 0; i < 4; ++i) {
        if (had_[i]) ::setenv(kVars[i], saved_[i].c_str(), 1);
        else ::unsetenv(kVars[i]);
    }
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string TestDataDir() {
    const char* d = std::getenv("HARVOX_TEST_DATA");
    return d ? d : "tests/data";
}

std::string HexFixture(const std::string& relativePath) {
    std::istringstream in(ReadFileBytes(TestDataDir() + "/" + relativePath));
    std::string bytes, line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string h;
        while (words >> h) bytes += static_cast<char>(std::stoi(h, nullptr, 16));
    }
    EXPECT_FALSE(bytes.empty()) << relativePath;
    return bytes;
}

void SetMtime(const std::string& path, std::time_t t) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = t;
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}
