#pragma once
// One save of the plan: check the output, open the input, save it through the
// one save door, and print why it failed.

#include <boost/shared_ptr.hpp>
#include <string>

#include "ExportPlan.h"
#include "Save.h"

// Saves save.input as save.output, refused when its output set holds a file
// of inputs (every input of the plan). False after printing why (ERROR: and,
// after a refusal the command line can help with, a hint: line).
bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save, const SaveInputs& inputs);

// The two halves of ExportOne, which a batch runs on different threads: the
// output checks and the opening of the input, then the save. Each prints why
// it failed.
bool OpenForExport(const ExportPlan& plan, const ExportPlan::Save& save, const SaveInputs& inputs,
                   boost::shared_ptr<tgrid::GriddedDataSource>& source);
bool SaveOpened(const ExportPlan& plan, const ExportPlan::Save& save, const SaveInputs& inputs,
                boost::shared_ptr<tgrid::GriddedDataSource>& source);
