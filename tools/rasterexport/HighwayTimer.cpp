// libhwy measures the resolution of its benchmark timer in a static
// initialiser, when the library is loaded (about 2 ms of every start), for
// its nanobenchmark, which rasterexport never runs. libhwy calls it through
// its PLT, so this definition in the program takes its place.

#include <hwy/nanobenchmark.h>

namespace hwy {
namespace platform {

uint64_t TimerResolution() { return 1; }

}  // namespace platform
}  // namespace hwy
