#pragma once
// The name of an image's projection file, which the writers create and the
// save drivers remove with a failed output.

#include "host/TerrException.h"

namespace exportformats {

// A new host string: imagePath without its extension, followed by ".prj"; null
// when a host call failed, with the failure in error's report.
wchar_t* ProjectionFileNameCreate(const wchar_t* imagePath, TerrErrorReportHandle error);

}  // namespace exportformats
