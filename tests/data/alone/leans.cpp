// Builds only after fits.cpp in one batch: it uses std::string without
// including <string>.
std::string Leans() { return "leans"; }
