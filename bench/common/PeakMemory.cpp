#include "common/PeakMemory.h"

#include <sys/resource.h>

namespace benchcommon {

double PeakResidentMiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
}

}  // namespace benchcommon
