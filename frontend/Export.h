#pragma once
// One save of the plan: open the input, save it through the module, report
// the failure.

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "ExportPlan.h"
#include "minihost/files/OutputGuard.h"
#include "minihost/jpegfile/JpegRecoding.h"

// Saves save.input as save.output, refused when its output set holds a file
// of inputs (every input of the plan). False after printing why (ERROR: and,
// after a refusal the command line can help with, a hint: line).
bool ExportOne(const ExportPlan& plan, const ExportPlan::Save& save, const minihost::InputFiles& inputs);

// The two halves of ExportOne, which a batch runs on different threads: the
// output checks and the opening of the input, then the save. Each prints why
// it failed.
bool OpenForExport(const ExportPlan& plan, const ExportPlan::Save& save, const minihost::InputFiles& inputs,
                   boost::shared_ptr<tgrid::GriddedDataSource>& source);
bool SaveOpened(const ExportPlan& plan, const ExportPlan::Save& save,
                boost::shared_ptr<tgrid::GriddedDataSource>& source);

// Saves an opened source as save.output through the plan's format (SaveToOutput).
// False with the failure's message; a refusal of the module raises TerrError.
// After a save, warnings holds what the file holds that common readers or
// side files cannot (SavedFileWarnings).
bool SaveSource(const ExportPlan& plan, boost::shared_ptr<tgrid::GriddedDataSource>& source,
                const ExportPlan::Save& save, std::vector<std::string>& warnings, std::string& failure);

// The module's SaveAs for one output, inside the host's save transaction, the
// JPEG then rewritten with coding before the commit: the single place where a
// save is made.
bool SaveToOutput(tamsor::raster::CreatableGridCoverageFormat& format,
                  boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::string& output,
                  const tamsor::raster::ParameterMap& parameters,
                  minihost::JpegCoding coding = minihost::JpegCoding::AsWritten);
