// A second library of a layer that has one: no list names it, and its
// calls are found all the same.
#include <cstdio>

int PlantedDrop(const char* path) { return std::remove(path); }
