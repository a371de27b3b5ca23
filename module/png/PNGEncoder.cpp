#include "png/PNGEncoder.h"

#include <cstdint>
#include <exception>
#include <new>

#include "host/LayerStack.h"
#include "png/FilterMask.h"
#include "png/PngCall.h"
#include "png/PngWriteError.h"
#include "png/RowFilterChoice.h"
#include "png/WriteStripRows.h"
#include "png/WriteToStream.h"

namespace UIC {

namespace {

// libpng's error exit without its printed "libpng error: ..." line: the
// encoder's failure says what failed, and the writer logs it once.
void ReturnToErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The largest width and height PNG allows; libpng's own default limit is lower.
const png_uint_32 kPngMaxDimension = 0x7fffffff;

// The build date as "Mmm dd yyyy", the day zero-padded.
struct BuildDate {
  char text[12];
  constexpr BuildDate() : text() {
    for (int i = 0; i < 11; ++i) text[i] = __DATE__[i];
    if (text[4] == ' ') text[4] = '0';
    text[11] = '\0';
  }
};

constexpr BuildDate kBuildDate;

const EncoderVersion kVersion = {1, 0, 0, 0, "Intel (R) UIC PNG Encoder", "v1.0", kBuildDate.text};

// The PNG colour type of a colour code of the encoder interface; −1 when none.
int PngColourType(int colour) {
  switch (colour) {
    case ColourGrey:
      return PNG_COLOR_TYPE_GRAY;
    case ColourGreyAlpha:
      return PNG_COLOR_TYPE_GRAY_ALPHA;
    case ColourRGB:
    case ColourBGR:
      return PNG_COLOR_TYPE_RGB;
    case ColourRGBA:
    case ColourBGRA:
      return PNG_COLOR_TYPE_RGB_ALPHA;
    default:
      return -1;
  }
}

int ChannelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Pulls the whole raster through the host's strip reader into libpng and
// writes IEND. Returns 0 or −1; a failure inside a strip, and memory for the
// rows that cannot be had, leave as an exception.
int WriteAllRows(CPNGEncoderState& state) {
  // Rows interleave bands with the mask: grey + alpha or RGB + alpha, 8-bit.
  if ((state.channels != 2 && state.channels != 4) || state.bitDepth != 8 || !state.dataSource) return -1;
  const size_t channels = static_cast<size_t>(state.channels);
  if (state.width == 0 || state.width > SIZE_MAX / channels) return -1;
  state.rowBytes = channels * state.width;
  state.rowBuffer.reset(new (std::nothrow) unsigned char[state.rowBytes]);
  if (!state.rowBuffer)
    throw PngWriteError("out of memory for a row of " + std::to_string(state.rowBytes) + " bytes");
  state.rowsWritten = 0;
  // libpng tries every filter of the mask on each row. Choosing here, in one
  // pass, and naming that one filter to libpng gives the same stream for a
  // fraction of the work.
  const int candidates = CandidateFilters(FilterMask(state), state.width, state.height);
  state.rowFilterChoice = 0;
  if (ChoosesPerRow(candidates)) {
    state.previousRow.reset(new (std::nothrow) unsigned char[state.rowBytes]);
    if (!state.previousRow)
      throw PngWriteError("out of memory for a row of " + std::to_string(state.rowBytes) + " bytes");
    state.rowFilterChoice = candidates;
  }

  tamsor::raster::CreatableGridCoverageFormatTSTK::ReadBlockRows(
      state.dataSource, static_cast<long>(state.width), static_cast<long>(state.height),
      [&state](const tamsor::raster::CreatableGridCoverageFormatTSTK::BlockRow& blocks, long number) {
        WriteStripRows(state, blocks, number);
      },
      true);

  // A reader that stopped early would otherwise leave a truncated image behind IEND.
  if (state.rowsWritten != state.height) return -1;
  return PngCall(state.png, png_write_end, state.info) ? 0 : -1;
}

}  // namespace

PNGEncoder::PNGEncoder() = default;

PNGEncoder::~PNGEncoder() { Release(); }

int PNGEncoder::Fail(const std::string& reason) {
  failure_ = reason;
  return -1;
}

int PNGEncoder::Open() {
  if (!state_) {
    state_.reset(new (std::nothrow) CPNGEncoderState);
    if (!state_) return -1;
    // Adaptive filtering (the best of the five filters per row, by libpng's
    // heuristic) gave the smallest files on photo-like and map-like rasters.
    state_->filterAll = 1;
  }
  state_->stream = nullptr;
  return 0;
}

int PNGEncoder::Release() {
  if (state_) state_->dataSource.reset();
  state_.reset();
  return 0;
}

const EncoderVersion* PNGEncoder::VersionInfo() const { return &kVersion; }

int PNGEncoder::SetThreadCount(int) { return 1; }

int PNGEncoder::ThreadCount() const { return 1; }

int PNGEncoder::DetachOutput() {
  if (!state_) return -1;
  state_->stream = nullptr;
  return 0;
}

int PNGEncoder::AttachOutput(BaseStreamOutput* stream) {
  if (!state_) return -1;
  state_->stream = stream;
  return 0;
}

int PNGEncoder::DescribeImage(const ImageDescription& image) {
  if (!state_ || image.channelFormat.empty() || image.rect.width < 0 || image.rect.height < 0)
    return Fail("the image layout is not one the PNG encoder writes");
  CPNGEncoderState& s = *state_;
  s.width = static_cast<uint32_t>(image.rect.width);
  s.height = static_cast<uint32_t>(image.rect.height);
  s.bitDepth = image.channelFormat[0].precision + 1;
  s.colourType = image.colour;
  s.channels = image.channels;
  const int sampleType = image.channelFormat[0].sampleType;
  if (sampleType != SampleU8 && sampleType != SampleU16)
    return Fail("the image layout is not one the PNG encoder writes");
  const int colourType = PngColourType(image.colour);
  if (colourType < 0) return Fail("the image layout is not one the PNG encoder writes");
  s.colourType = colourType;
  if (s.channels != ChannelsOf(colourType)) return Fail("the image layout is not one the PNG encoder writes");
  // Rows are built one byte per sample; another depth would make libpng read
  // past the row.
  if (s.bitDepth != 8) return Fail("the image layout is not one the PNG encoder writes");
  return 0;
}

int PNGEncoder::EmitHeader() {
  if (!state_ || state_->stream == nullptr) return Fail("no output to write the PNG header to");
  CPNGEncoderState& s = *state_;
  s.DestroyPng();
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &ReturnToErrorExit, nullptr);
  if (s.png == nullptr) return Fail("libpng could not be set up");
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) {
    s.DestroyPng();
    return Fail("libpng could not be set up");
  }
  png_set_user_limits(s.png, kPngMaxDimension, kPngMaxDimension);
  const bool written =
      PngCall(s.png, png_set_write_fn, static_cast<png_voidp>(s.stream), &WriteToStream, &FlushStream) &&
      PngCall(s.png, png_set_filter, PNG_FILTER_TYPE_BASE, FilterMask(s)) &&
      PngCall(s.png, png_set_IHDR, s.info, static_cast<png_uint_32>(s.width),
              static_cast<png_uint_32>(s.height), static_cast<int>(s.bitDepth),
              static_cast<int>(s.colourType), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
              PNG_FILTER_TYPE_BASE) &&
      PngCall(s.png, png_write_info, static_cast<png_const_inforp>(s.info));
  if (!written) {
    s.DestroyPng();
    return Fail("libpng could not write the PNG header");
  }
  return 0;
}

int PNGEncoder::EmitData() {
  if (!state_ || state_->png == nullptr) return Fail("EmitData without a header");
  CPNGEncoderState& s = *state_;
  int status = -1;
  try {
    status = WriteAllRows(s);
    if (status != 0) Fail("the rows could not be written");
  } catch (const std::exception& failure) {
    status = Fail(failure.what());
  } catch (...) {
    status = Fail("an unknown exception while the rows were pulled");
  }
  s.rowBuffer.reset();
  s.previousRow.reset();
  s.rowFilterChoice = 0;
  s.rowBytes = 0;
  s.DestroyPng();
  return status;
}

int PNGEncoder::SelectFilters(const unsigned char* selections) {
  if (!state_ || selections == nullptr) return -1;
  state_->filterSub = selections[0];
  state_->filterUp = selections[1];
  state_->filterAverage = selections[2];
  state_->filterPaeth = selections[3];
  state_->filterAll = selections[4];
  return 0;
}

int PNGEncoder::AttachDataSource(const boost::shared_ptr<tgrid::GriddedDataSource>& source) {
  if (!state_) return -1;
  state_->dataSource = source;
  return 0;
}

}  // namespace UIC
