#include <cstdio>

int main() {
    std::printf("Harvox\n");
    return 0;
}
