#pragma once
// A batch: every save of the plan, plan.jobs at a time in this process, with
// one progress line and a summary.

#include "ExportPlan.h"

// The exit status: 0 when every input was saved, 1 when any failed, 2 when
// an input is named twice or two outputs would share a name.
int RunBatch(const ExportPlan& plan);
