#pragma once
// Peak resident memory of this process.

namespace benchcommon {

// ru_maxrss of getrusage, in MiB.
double PeakResidentMiB();

}  // namespace benchcommon
