// The program's own source, compiled into no library: its object is read too.
#include <cstdlib>

int main() {
    if (std::getenv("DISPLAY") == nullptr) std::_Exit(1);
    return 0;
}
