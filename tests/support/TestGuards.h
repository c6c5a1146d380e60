// Scoped changes of process state for tests: the time zone and the current
// directory, each put back when the guard ends.
#pragma once

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

class ZoneGuard {
public:
    explicit ZoneGuard(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (old) saved_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ZoneGuard() {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

class CwdGuard {
public:
    explicit CwdGuard(const std::string& dir) {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf)) saved_ = buf;
        ok_ = ::chdir(dir.c_str()) == 0;
        if (ok_ && ::getcwd(buf, sizeof buf)) now_ = buf;
    }
    ~CwdGuard() {
        if (!saved_.empty()) (void)::chdir(saved_.c_str());
    }
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;
    bool ok() const { return ok_; }
    // The current directory as the system spells it.
    const std::string& dir() const { return now_; }

private:
    std::string saved_, now_;
    bool ok_ = false;
};
