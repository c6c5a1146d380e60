// Builds alone: it includes what it uses.
#include <string>

std::string Fits() { return "fits"; }
