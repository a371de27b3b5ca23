#include "minihost/jpegfile/JpegCountingDecode.h"

// libjpeg's header needs size_t and FILE declared first.
#include <cstdio>
// clang-format off
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "minihost/jpegfile/JpegErrorExit.h"

namespace minihost {

namespace {

struct FeedSource {
  jpeg_source_mgr manager;
  ByteFeed* feed;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  FeedSource* source = reinterpret_cast<FeedSource*>(info->src);
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!source->feed->Next(data, size)) ERREXIT(info, JERR_INPUT_EOF);
  source->manager.next_input_byte = data;
  source->manager.bytes_in_buffer = size;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  while (count > 0) {
    if (source->bytes_in_buffer == 0) FillInput(info);
    const size_t step = std::min(static_cast<size_t>(count), source->bytes_in_buffer);
    source->next_input_byte += step;
    source->bytes_in_buffer -= step;
    count -= static_cast<long>(step);
  }
}

void CountMaskedRow(const uint8_t* pixels, const uint8_t* mask, JDIMENSION width, int components,
                    uint8_t* plane, std::array<ByteStatistics, 3>& bands) {
  for (int c = 0; c < components; ++c) {
    for (JDIMENSION x = 0; x < width; ++x) plane[x] = pixels[static_cast<size_t>(x) * components + c];
    bands[static_cast<size_t>(c)].AddMasked(plane, mask, width);
  }
}

}  // namespace

// Nothing here has a destructor: libjpeg's errors leave through longjmp. The
// rows live in libjpeg's own memory.
bool DecodeAndCount(ByteFeed& feed, const CountedRows& rows, const MaskRows& mask,
                    const DecodeProgress& progress, JpegStatistics& out) {
  jpeg_decompress_struct info;
  JpegErrorExit error;
  FeedSource source;
  info.err = UseJpegErrorExit(error);
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    out.message = error.message;
    return false;
  }
  jpeg_create_decompress(&info);
  source.manager.init_source = InitSource;
  source.manager.fill_input_buffer = FillInput;
  source.manager.skip_input_data = SkipInput;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = TermSource;
  source.manager.next_input_byte = nullptr;
  source.manager.bytes_in_buffer = 0;
  source.feed = &feed;
  info.src = &source.manager;
  jpeg_read_header(&info, TRUE);
  if (info.num_components != 1 && info.num_components != 3) {
    std::snprintf(error.message, sizeof error.message, "a JPEG of %d components", info.num_components);
    jpeg_destroy_decompress(&info);
    out.message = error.message;
    return false;
  }
  jpeg_start_decompress(&info);
  const int components = info.output_components;
  const JDIMENSION width = info.output_width;
  const JDIMENSION batchRows = 16;
  const JDIMENSION skipEnd = static_cast<JDIMENSION>(std::min<long>(rows.skip, info.output_height));
  const JDIMENSION end =
      rows.count < 0 ? info.output_height
                     : static_cast<JDIMENSION>(std::min<long>(rows.skip + rows.count, info.output_height));
  JSAMPARRAY batch = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               width * static_cast<JDIMENSION>(components), batchRows);
  JSAMPARRAY maskRows = nullptr, plane = nullptr;
  if (mask) {
    maskRows =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * batchRows, 1);
    plane = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width, 1);
  }
  if (skipEnd > 0) jpeg_skip_scanlines(&info, skipEnd);
  while (info.output_scanline < end) {
    const JDIMENSION first = info.output_scanline;
    const JDIMENSION got = jpeg_read_scanlines(&info, batch, std::min(batchRows, end - first));
    if (mask && !mask(static_cast<long>(first - skipEnd), static_cast<long>(got), maskRows[0], error.message,
                      sizeof error.message)) {
      std::longjmp(error.jump, 1);
    }
    for (JDIMENSION r = 0; r < got; ++r) {
      if (mask) {
        CountMaskedRow(batch[r], maskRows[0] + static_cast<size_t>(r) * width, width, components, plane[0],
                       out.bands);
      } else {
        ByteStatistics::AddPixels(batch[r], components, width, out.bands.data());
      }
    }
    if (progress)
      progress(static_cast<long>(info.output_scanline - skipEnd), static_cast<long>(end - skipEnd));
  }
  out.width = static_cast<long>(width);
  out.height = static_cast<long>(info.output_height);
  out.components = components;
  if (end == info.output_height) {
    jpeg_finish_decompress(&info);
  } else {
    jpeg_abort_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace minihost
