// A file of another planted target: its names meet none of the first's.
namespace {
int Twice(int n) { return n * 2; }
int Describe() { return 0; }
}  // namespace
