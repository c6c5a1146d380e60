// Helpers of the second file of the planted target.
#include <string>

namespace {
int Record(int n) { return n; }
std::string Describe(const std::string& s) { return s; }
int Twice(int n) { return n + n; }
using Text = std::string;
using Number = long;
auto kLimit = [](int n) { return n < 3; };
/* a name in a comment: struct Pick { }; */
const char* const kNote = "namespace { int Later; }";
struct Counter {
    int Get() const { return 0; }
};
}  // namespace

namespace shared {
namespace {
int Local() { return 3; }
}  // namespace
int Exported();
}  // namespace shared

namespace other {
namespace {
// other::Local is not shared::Local: not reported
int Local() { return 4; }
}  // namespace
}  // namespace other

static long Scaled(long n) { return n * 10; }
namespace {
int Mixed(double d) { return static_cast<int>(d); }
}  // namespace
namespace shared {
static int Counted() { return 2; }
}  // namespace shared
static int Made() { return 0; }
static int Local(int calls) {
    static int calls2 = calls;
    return calls2;
}
static_assert(sizeof(long) >= 4);
