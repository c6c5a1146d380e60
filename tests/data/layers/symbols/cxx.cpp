// The C++ library's threads and file streams: std::thread is the agent's
// own, a file stream no one's.
#include <fstream>
#include <thread>

void PlantedRun(void (*body)()) { std::thread(body).detach(); }

bool PlantedWrite(const char* path) {
    std::ofstream out(path);
    return static_cast<bool>(out);
}
