// Helpers of the first file of the planted target.
#include <string>

namespace {
// "Record" here and a function of that name below: one name, reported
struct Record {
    int n = 0;
};
// other parameters than second.cpp's: an overload set in a batch, reported
std::string Describe(int n) { return std::to_string(n); }
// the same signature as second.cpp's: a redefinition in a batch, reported
int Twice(int n) { return 2 * n; }
// declared, then defined: one name of this file
int Later(int n);
int Later(int n) { return n; }
// the same alias in both files is the same type: not reported
using Text = std::string;
// an alias of another type: reported
using Number = int;
constexpr int kLimit = 3;
template <typename T>
T Pick(T a, T b) {
    // names inside a body are the function's own
    int Inner = 0;
    return Inner ? a : b;
}
}  // namespace

namespace shared {
namespace {
// shared::Local in both files: reported
int Local() { return 1; }
}  // namespace
// a named namespace is no unnamed one: not reported
int Exported() { return 2; }
}  // namespace shared

namespace {
struct Holder {
    int Get() const;
};
// a member defined outside its class is the class's: Get is no helper
int Holder::Get() const { return Later(kLimit) + Twice(1) + Pick(1, 2); }
}  // namespace

// File-scope static helpers meet those of second.cpp in a batch as the
// unnamed namespace's do.
// other parameters than second.cpp's: reported
static int Scaled(int n) { return n * 10; }
// static here, in an unnamed namespace there: reported
static int Mixed(int n);
static int Mixed(int n) { return n; }
namespace shared {
// static in a named namespace: shared::Counted, reported
static int Counted() { return 1; }
}  // namespace shared
// a static member and a local static belong to no file scope: not reported
struct Box {
    static int Made();
};
int Calls() {
    static int calls = 0;
    return ++calls;
}
static_assert(sizeof(int) >= 2);
