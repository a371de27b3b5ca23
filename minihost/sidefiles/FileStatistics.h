#pragma once
// The statistics of a written file's bands, as GDAL computes them from the
// file: a JPEG as it decodes (it has no mask), any other file (a PNG, whose
// alpha is the source's mask) from the source's pixels over its valid pixels.

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "host/GriddedDataSource.h"
#include "host/TerrException.h"
#include "minihost/statistics/BandStatistics.h"

namespace minihost {

struct FileStatistics {
  std::vector<BandSummary> bands;
  uint64_t pixels = 0;  // of the whole image, valid or not
};

// Statistics of the first bands bands of the file at path (UTF-8; a save's
// pending file), written from source; name is the file as messages name it.
// Progress goes to the running save's meter, from 98 to 100 (the share the
// drivers leave after the image). Raises through error when the statistics
// cannot be computed: none is ever guessed.
FileStatistics ComputeFileStatistics(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                     const std::string& path, const std::wstring& name, size_t bands,
                                     TerrException& error);

}  // namespace minihost
