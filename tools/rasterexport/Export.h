#pragma once
// One save of the plan: open the input, save it through the module, report
// the failure.

#include <boost/shared_ptr.hpp>
#include <string>

#include "ExportPlan.h"

// Saves save.input as save.output. False after printing why (ERROR: and, after a
// refusal the command line can help with, a hint: line).
bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save);

// The two halves of ExportOne, which a batch runs on different threads: the
// output check and the opening of the input, then the save. Each prints why
// it failed.
bool OpenForExport(const ExportPlan& plan, const ExportPlan::Save& save,
                   boost::shared_ptr<tgrid::GriddedDataSource>& source);
bool SaveOpened(const ExportPlan& plan, const ExportPlan::Save& save,
                boost::shared_ptr<tgrid::GriddedDataSource>& source);

// The module's SaveAs for one output, inside the host's save transaction: the
// single place where a save is made.
bool SaveToOutput(tamsor::raster::CreatableGridCoverageFormat& format,
                  boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::string& output,
                  const tamsor::raster::ParameterMap& parameters);
