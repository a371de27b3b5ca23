#pragma once
// The CLI's save: the output set checked against the input, the save run as
// one transaction with the signals handled, and the reason of a failure.

#include <boost/shared_ptr.hpp>
#include <string>

#include "host/CreatableGridCoverageFormat.h"

// Saves source (opened from the UTF-8 path input) to output through format.
// Returns the exit status: 0 saved, 1 refused or failed (the ERROR line is
// printed). The host's exceptions pass on.
int GuardedSave(tamsor::raster::CreatableGridCoverageFormat& format,
                boost::shared_ptr<tgrid::GriddedDataSource>& source, const std::string& input,
                const std::string& output, const tamsor::raster::ParameterMap& parameters);
