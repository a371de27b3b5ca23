#include "minihost/jpegfile/JpegCountingDecode.h"

// libjpeg's header needs size_t and FILE declared first.
#include <cstdio>
// clang-format off
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "minihost/jpegfile/ColourRows.h"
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

// A YCbCr image with 2x2 luma to 1x1 chroma shown as RGB, at least 5 pixels
// wide: libjpeg upsamples chroma rows of 2 samples or fewer by replication.
bool ColourFromPlanes(const jpeg_decompress_struct& info) {
  const jpeg_component_info* c = info.comp_info;
  return info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr && info.out_color_space == JCS_RGB &&
         info.do_fancy_upsampling && info.image_width >= 5 && c[0].h_samp_factor == 2 &&
         c[0].v_samp_factor == 2 && c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 &&
         c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
}

// The component rows of one iMCU row as jpeg_read_raw_data fills them: 16
// luma rows, 8 of each chroma. Chroma rows have a column more on either side
// for the upsampling, set from the row's edge samples once it is decoded.
struct PlaneRows {
  JSAMPROW rows[3][16];
  JSAMPARRAY planes[3];
};

constexpr JDIMENSION kRowMargin = 64;

void AllocatePlaneRows(jpeg_decompress_struct& info, PlaneRows& rows) {
  for (int c = 0; c < 3; ++c) {
    const JDIMENSION width = info.comp_info[c].width_in_blocks * DCTSIZE + 2 * kRowMargin;
    const JDIMENSION count = c == 0 ? 16 : 8;
    JSAMPARRAY memory =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width, count);
    for (JDIMENSION r = 0; r < count; ++r) rows.rows[c][r] = memory[r] + kRowMargin;
    rows.planes[c] = rows.rows[c];
  }
}

void SetChromaEdges(const jpeg_decompress_struct& info, PlaneRows& rows) {
  const JDIMENSION width = info.comp_info[1].downsampled_width;
  for (int c = 1; c < 3; ++c) {
    for (int r = 0; r < 8; ++r) {
      JSAMPROW row = rows.rows[c][r];
      row[-1] = row[0];
      row[width] = row[width - 1];
    }
  }
}

// Decodes the image's component planes iMCU row by iMCU row and counts the
// RGB pixels of rows [skip, end), upsampled and converted as libjpeg would.
// Each row's chroma context may lie in the iMCU row before or after it: the
// next one is decoded ahead, the last chroma rows of the one before kept.
void CountColourFromPlanes(jpeg_decompress_struct& info, JDIMENSION skip, JDIMENSION end,
                           const DecodeProgress& progress, std::array<ByteStatistics, 3>& bands) {
  const j_common_ptr common = reinterpret_cast<j_common_ptr>(&info);
  const JDIMENSION width = info.output_width;
  const JDIMENSION chromaWidth = info.comp_info[1].downsampled_width;
  const long chromaHeight = static_cast<long>(info.comp_info[1].downsampled_height);
  const JDIMENSION imcuRows = (info.output_height + 15) / 16;
  PlaneRows* buffers =
      static_cast<PlaneRows*>((*info.mem->alloc_small)(common, JPOOL_IMAGE, 2 * sizeof(PlaneRows)));
  PlaneRows* current = &buffers[0];
  PlaneRows* next = &buffers[1];
  AllocatePlaneRows(info, *current);
  AllocatePlaneRows(info, *next);
  // The last chroma rows of the iMCU row before, with their margins.
  JSAMPARRAY before = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, chromaWidth + 2 * kRowMargin, 2);
  const JDIMENSION segment = 4096;
  JSAMPARRAY rgb = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, 2 * segment + 64, 3);
  const ColourKernels& kernels = BestColourKernels();
  auto decode = [&info](PlaneRows& rows) {
    if (jpeg_read_raw_data(&info, rows.planes, 16) != 16) ERREXIT(&info, JERR_INPUT_EOF);
    SetChromaEdges(info, rows);
  };
  decode(*current);
  for (JDIMENSION m = 0; m < imcuRows && 16 * m < end; ++m) {
    const bool hasNext = m + 1 < imcuRows;
    if (hasNext) decode(*next);
    // Chroma row k of the image (clamped to its rows) around this iMCU row.
    auto chroma = [&](int c, long k) -> const uint8_t* {
      k = std::min(std::max(k, 0L), chromaHeight - 1);
      const long first = 8L * static_cast<long>(m);
      if (k < first) return before[c - 1] + kRowMargin;
      if (k >= first + 8) return next->rows[c][k - first - 8];
      return current->rows[c][k - first];
    };
    for (JDIMENSION i = 0; i < 16; ++i) {
      const JDIMENSION y = 16 * m + i;
      if (y < skip || y >= end) continue;
      const long k = 8L * static_cast<long>(m) + i / 2;
      const long far = i % 2 == 0 ? k - 1 : k + 1;
      const ColourRow row = {current->rows[0][i], chroma(1, k),   chroma(1, far),
                             chroma(2, k),        chroma(2, far), width};
      for (JDIMENSION j = 0; j < chromaWidth; j += segment) {
        const JDIMENSION stop = std::min(chromaWidth, j + segment);
        kernels.convert(row, j, stop, rgb[0], rgb[1], rgb[2]);
        const size_t pixels = std::min(2 * stop, width) - 2 * j;
        for (int c = 0; c < 3; ++c) bands[static_cast<size_t>(c)].Add(rgb[c], pixels);
      }
    }
    for (int c = 1; c < 3; ++c)
      std::memcpy(before[c - 1], current->rows[c][7] - kRowMargin, chromaWidth + 2 * kRowMargin);
    std::swap(current, next);
    if (progress) {
      const JDIMENSION done = std::min(end, std::max(skip, 16 * (m + 1)));
      progress(static_cast<long>(done - skip), static_cast<long>(end - skip));
    }
  }
}

// Reads the decoded rows from libjpeg, 16 at a time, and counts rows
// [skipEnd, end), over the mask when there is one.
void CountScanlines(jpeg_decompress_struct& info, JDIMENSION skipEnd, JDIMENSION end, const MaskRows& mask,
                    const DecodeProgress& progress, JpegErrorExit& error,
                    std::array<ByteStatistics, 3>& bands) {
  const int components = info.output_components;
  const JDIMENSION width = info.output_width;
  const JDIMENSION batchRows = 16;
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
                       bands);
      } else {
        ByteStatistics::AddPixels(batch[r], components, width, bands.data());
      }
    }
    if (progress)
      progress(static_cast<long>(info.output_scanline - skipEnd), static_cast<long>(end - skipEnd));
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
  const bool fromPlanes = !mask && ColourFromPlanes(info);
  info.raw_data_out = fromPlanes ? TRUE : FALSE;
  jpeg_start_decompress(&info);
  const int components = info.output_components;
  const JDIMENSION width = info.output_width;
  const JDIMENSION skipEnd = static_cast<JDIMENSION>(std::min<long>(rows.skip, info.output_height));
  const JDIMENSION end =
      rows.count < 0 ? info.output_height
                     : static_cast<JDIMENSION>(std::min<long>(rows.skip + rows.count, info.output_height));
  if (fromPlanes) {
    CountColourFromPlanes(info, skipEnd, end, progress, out.bands);
  } else {
    CountScanlines(info, skipEnd, end, mask, progress, error, out.bands);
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
