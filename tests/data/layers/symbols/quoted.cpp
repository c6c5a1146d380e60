// OS calls that no include line shows as one: a system header named with
// quotes, and the C library through <cstdio>, <cstdlib> and <ctime>.
#include "unistd.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

int PlantedRemove(const char* path) {
    if (::unlink(path) != 0) return std::rename(path, "gone");
    return ::fsync(3);
}

const char* PlantedHome() { return std::getenv("HOME"); }

int PlantedHour(std::time_t t) {
    struct tm local;
    return localtime_r(&t, &local) ? local.tm_hour : -1;
}
