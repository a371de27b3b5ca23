// Fuzz target: one save through a format object per input. The input chooses
// the format, the source (geometry, bands, pixel type, thematic flag, mask,
// strip layout, georeferencing), the parameter map, preferences and one fault.
// A save must either return true with a file that libjpeg-turbo or libspng
// decodes to the source's geometry, or fail (false, the host's exception or
// the injected source fault) with no image left behind. Anything else aborts.

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "host/LayerStack.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "minihost/testing/AuxControl.h"
#include "minihost/testing/FileFaults.h"
#include "tests/support/Decode.h"

namespace {

using fuzzsupport::Fail;
using fuzzsupport::InputReader;

// Repeated entries are weights: half of the choices are U8. The table is indexed modulo 6, so its
// length and that modulus must change together, as with the band counts.
const int kPixelTypes[] = {tgrid::PixelTypeU8,  tgrid::PixelTypeU8, tgrid::PixelTypeU8,
                           tgrid::PixelTypeU16, tgrid::PixelTypeS8, tgrid::PixelTypeF32};
const int kBandCounts[] = {1, 3, 1, 3, 2, 4};
// Indexed modulo 10 when an aux fault is armed; a new entry is not reached until that modulus
// grows.
const char* const kAuxCalls[] = {"tint_GetInit",
                                 "tstk_LayerGetNames",
                                 "tstk_LayerStackOpen",
                                 "tstk_LayerStackClose",
                                 "tstk_FileDestroy",
                                 "TransferGeoreferencing",
                                 "TransferStatisticsAndPyramids",
                                 "TransferAttributeTables",
                                 "TransferNonStandardObjects",
                                 "TransferBandNaming"};

// Keys and value types are drawn independently, so a key can arrive with a type that does not suit
// it.
std::wstring ParameterKey(uint8_t choice) {
  switch (choice % 4) {
    case 0:
      return L"Quality";
    case 1:
      return L"BlockWidth";
    case 2:
      return L"BlockHeight";
    default:
      return tamsor::raster::CreatableGridCoverageFormatTSTK::PN_COMPUTEPYRAMIDS;
  }
}

// Takes the type byte and the four-byte value whatever the type, so the type does not shift the
// input that follows.
boost::any ParameterValue(InputReader& in) {
  const uint8_t type = in.Byte() % 5;
  const uint32_t value = in.Long();
  switch (type) {
    case 0:
      // Multiples of 4 keep their full range and the others are folded near the valid qualities:
      // 1000 stays 1000, while 1001 becomes 41.
      return static_cast<unsigned long>(value % 4 == 0 ? value : value % 160);
    case 1:
      return static_cast<int>(value);
    case 2:
      return (value & 1) != 0;
    case 3:
      // Going through a signed integer yields negative values too, and the division makes most of
      // them fractional: 10 becomes about 1.43.
      return static_cast<double>(static_cast<int32_t>(value)) / 7.0;
    default:
      return std::wstring(value % 2 == 0 ? L"87" : L"not a number");
  }
}

// At most one fault per input. The position is kept as the raw byte and reduced to a suitable
// range when the fault is armed; a close fault ignores it.
struct Fault {
  enum Kind { None, Write, Close, ReadBlock, Strip, Aux } kind = None;
  int at = 0;
};

// The pixels depend only on the arguments, so an input replays identically. Adding the band number
// to the state gives each plane its own noise.
void FillPixels(minihost::MemoryDataSource& source, int pixelType, uint32_t seed) {
  const size_t bytes = static_cast<size_t>(tgrid::BytesPerSample(pixelType));
  for (int band = 0; band < source.Bands(); ++band) {
    std::vector<uint8_t>& plane = source.Band(band);
    uint32_t state = seed * 2654435761u + static_cast<uint32_t>(band);
    // Steps by whole samples and writes the first byte of each; the other bytes of wider samples
    // keep what the source put there.
    for (size_t i = 0; i < plane.size(); i += bytes) {
      // The noise is taken from bit 16 upwards because the low bits of such a generator repeat
      // quickly. The seed's low six bits also mask it, so a seed with those bits clear gives pure
      // ramps.
      state = state * 1103515245u + 12345u;
      // Smooth ramps with some noise: both flat and busy blocks reach the coder.
      plane[i] = static_cast<uint8_t>((i / bytes) % 251 + ((state >> 16) & seed & 0x3F));
    }
  }
}

// Checks what a save left behind, from the way it ended.
void CheckOutcome(bool jpeg, const std::string& path, long width, long height, int bands, bool returned,
                  bool result) {
  const bool exists = testsupport::FileExists(path);
  // The result means something only if the call returned; an exception counts as a failed save.
  if (!returned || !result) {
    if (exists) Fail("a failed save left its image behind: " + path);
    return;
  }
  if (!exists) Fail("a save reported success without an image");
  const std::vector<uint8_t> file = testsupport::ReadFileBytes(path);
  const testsupport::DecodedImage image = jpeg ? testsupport::DecodeJpeg(file) : testsupport::DecodePng(file);
  if (!image.error.empty()) Fail("the image does not decode: " + image.error);
  // A PNG is expected to carry one channel more than the source has bands, a JPEG exactly as many.
  // Four bands would need five channels, which PNG cannot hold, so that save has to fail.
  const int channels = jpeg ? bands : bands + 1;
  if (image.width != width || image.height != height || image.channels != channels) {
    Fail("decoded " + std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
         std::to_string(image.channels) + ", want " + std::to_string(width) + "x" + std::to_string(height) +
         "x" + std::to_string(channels));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const uint8_t flags = in.Byte();
  const bool jpeg = (flags & 1) != 0;
  // All three bits must be set, which makes one flag value in eight thematic.
  const bool thematic = (flags & 0x0E) == 0x0E;
  const bool masked = (flags & 0x10) != 0;
  const bool georeferenced = (flags & 0x20) != 0;
  const long width = in.Range(1, 600);
  const long height = in.Range(1, 600);
  const int bands = kBandCounts[in.Byte() % 6];
  const int pixelType = kPixelTypes[in.Byte() % 6];
  const long stripRows = in.Range(0, 80);
  const long blockColumns = in.Range(0, 700);
  const uint32_t seed = in.Long();
  // The boundary may report a fractional extent (the writers truncate it) or
  // one past the stored pixels (reads there repeat the edge).
  const uint8_t extentChoice = in.Byte();
  // Extra pixels and a fraction exclude each other. Choice 39 leaves 3 modulo 4, so it adds 39 /
  // 16 = 2 columns and 9 % 4 = 1 row; choice 3 adds none.
  const long extraColumns = extentChoice % 4 == 3 ? extentChoice / 16 : 0;
  const long extraRows = extentChoice % 4 == 3 ? (extentChoice / 4) % 4 : 0;
  const double fraction = extentChoice % 4 == 2 ? 0.75 : 0.0;

  auto source = boost::make_shared<minihost::MemoryDataSource>(width, height, bands, pixelType);
  FillPixels(*source, pixelType, seed);
  source->SetBoundaryExtent(static_cast<double>(width + extraColumns) + fraction,
                            static_cast<double>(height + extraRows) + fraction);
  source->SetThematic(thematic);
  source->SetStripLayout(stripRows, blockColumns);
  if (masked) {
    std::vector<uint8_t> mask(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Since 7 and 5 share no factor, exactly one pixel in each run of five is invalid, and the
    // seed shifts which one: seed 0 masks pixels 0, 5, 10 and so on.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = ((i * 7 + seed) % 5) == 0 ? 0 : 255;
    source->SetMask(std::move(mask));
  }
  if (georeferenced) {
    minihost::Georeferencing g;
    g.hasGeoTransform = true;
    g.geoTransform = {{1000.0, 2.5, 0.0, 9000.0, 0.0, -2.5}};
    g.projectionWkt =
        "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]";
    source->SetGeoreferencing(g);
  }

  tamsor::raster::ParameterMap parameters;
  for (int count = in.Byte() % 5; count > 0; --count) {
    // Reading the key in its own statement fixes the order in which key and value use up the
    // input. A key drawn twice keeps its last value.
    const std::wstring key = ParameterKey(in.Byte());
    parameters[key] = ParameterValue(in);
  }

  minihost::ClearPreferences();
  const uint8_t preferences = in.Byte();
  // Set for PNG saves as well. The range runs from 0 to 119, so it includes values outside 1 to
  // 100. The extra byte is read only when the bit is set.
  if (preferences & 1) minihost::SetPreference(L"jfif", L"num_quality", std::to_wstring(in.Byte() % 120));
  if (preferences & 2) minihost::SetPreference(jpeg ? L"jfif" : L"PNG", L"create_world_file", L"false");
  if (preferences & 4) minihost::SetPreference(jpeg ? L"jfif" : L"PNG", L"create_prj_file", L"false");

  Fault fault;
  const uint8_t faultChoice = in.Byte();
  fault.at = in.Byte();
  // Remainders 0, 6 and 7 leave the fault at None, so three choices in eight save undisturbed.
  switch (faultChoice % 8) {
    case 1:
      fault.kind = Fault::Write;
      break;
    case 2:
      fault.kind = Fault::ReadBlock;
      break;
    case 3:
      fault.kind = Fault::Strip;
      break;
    case 4:
      fault.kind = Fault::Aux;
      break;
    case 5:
      fault.kind = Fault::Close;
      break;
    default:
      break;
  }

  // File and aux faults are global, so they are cleared before this input arms its own; clearing
  // after the switch would disarm them again.
  minihost::ClearFileFaults();
  minihost::ClearAuxFaults();
  switch (fault.kind) {
    case Fault::Write:
      // Parity picks the error and survives the modulus: 70 arms position 6 with EIO, 37 arms
      // position 37 with ENOSPC.
      minihost::InjectWriteFault(fault.at % 64, (fault.at & 1) != 0 ? ENOSPC : EIO);
      break;
    case Fault::Close:
      minihost::InjectCloseFault(ENOSPC);
      break;
    case Fault::ReadBlock:
      source->ThrowFromReadPixelBlockAt(fault.at % 40);
      break;
    case Fault::Strip:
      source->ThrowFromStripReaderAt(fault.at % 40);
      break;
    case Fault::Aux:
      minihost::FailNextAuxCall(kAuxCalls[fault.at % 10], L"fuzz aux failure");
      break;
    case Fault::None:
      break;
  }

  const std::string path = std::string(fuzzsupport::ScratchDirectory()) + (jpeg ? "/out.jpg" : "/out.png");
  const std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format = fuzzsupport::NewFormat(jpeg);
  boost::shared_ptr<tgrid::GriddedDataSource> shared = source;
  // Kept apart from the result so that a save that threw can be told from one that returned false.
  bool returned = false;
  bool result = false;
  try {
    result = format->SaveAs(shared, urilib::URI(minihost::FromUtf8(path)), parameters);
    returned = true;
  } catch (const TerrError&) {
  } catch (const minihost::InjectedFault&) {
    // The source throws this type only on request, so it is legitimate only with one of the two
    // source faults armed. An armed fault need not make the save fail: its position may never be
    // reached.
    if (fault.kind != Fault::ReadBlock && fault.kind != Fault::Strip) Fail("a source fault nobody injected");
  }
  // Disarms a fault the save did not reach before the output is examined.
  minihost::ClearFileFaults();
  minihost::ClearAuxFaults();
  // The expected size includes the extra pixels but not the fraction: a boundary of 100.75 columns
  // must give an image 100 wide.
  CheckOutcome(jpeg, path, width + extraColumns, height + extraRows, bands, returned, result);
  fuzzsupport::EmptyScratchDirectory();
  return 0;
}
