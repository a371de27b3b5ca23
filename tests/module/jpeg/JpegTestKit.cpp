/*
 * Builds synthetic images, runs them through the encoder under test and through libjpeg-turbo, and
 * splits the resulting files into marker segments so that tests can compare them. Pixels travel
 * interleaved up to the encoder under test, whose source holds one buffer per band, while
 * libjpeg-turbo takes them interleaved. Both encoders get the same colour and subsampling choice,
 * which keeps their outputs comparable. The functions share no state, and those that return bytes
 * or a header throw on failure instead of returning something partial.
 */
#include "tests/module/jpeg/JpegTestKit.h"

#include <turbojpeg.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>
#include <stdexcept>

#include "jpeg/JPEGEncoder.h"
#include "jpeg/JpegCodes.h"

namespace jpegtest {

Pixels PhotoLike(int width, int height, int channels) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.data.resize(static_cast<size_t>(width) * height * channels);
  // A fixed seed, advanced once per sample in row, column, channel order, makes equal arguments
  // give equal pixels. A different size gives a different picture, not a crop.
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        noise = noise * 1664525u + 1013904223u;
        // The max(1, ...) keeps a one-pixel width or height from dividing by zero.
        double v =
            40.0 + 120.0 * x / std::max(1, width - 1) + 50.0 * (c + 1) * y / std::max(1, height - 1) / 3.0;
        // At x = 40, y = 0 the sum is 1 + 0, so only channel 1 is raised; the patches therefore
        // differ between bands.
        if ((x / 37 + y / 23) % 3 == c % 3) v += 45.0;                     // hard-edged patches
        v += 18.0 * std::sin(x * (0.31 + 0.07 * c)) * std::cos(y * 0.23);  // texture
        if (x > width / 2 && y > height / 2) v = 255.0 - v * 0.6;          // a different quadrant
        v += static_cast<double>(noise >> 24) / 255.0 * 16.0 - 8.0;        // noise
        // Clamping comes before the cast because converting an out-of-range double to a byte is
        // undefined.
        p.at(x, y, c) = static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::round(v))));
      }
    }
  }
  return p;
}

void Fill(minihost::MemoryDataSource& source, const Pixels& pixels) {
  for (int c = 0; c < pixels.channels; ++c) {
    std::vector<uint8_t>& band = source.Band(c);
    // The band's size sets the loop, so pixels must hold at least that many samples per channel.
    // With 3 channels, i = 2 and c = 1 reads data[7].
    for (size_t i = 0; i < band.size(); ++i) band[i] = pixels.data[i * pixels.channels + c];
  }
}

boost::shared_ptr<minihost::MemoryDataSource> SourceOf(const Pixels& pixels) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(pixels.width, pixels.height, pixels.channels);
  Fill(*source, pixels);
  return source;
}

int EncodeToStream(const boost::shared_ptr<minihost::MemoryDataSource>& source, int quality,
                   testsupport::MemoryStream& stream,
                   const boost::shared_ptr<ProgressReporting::ProgressMeter>& meter) {
  const bool grey = source->Bands() == 1;
  UIC::JPEGEncoder encoder;
  encoder.Open();
  UIC::ImageDescription description;
  description.rect.width = static_cast<int>(source->Width());
  description.rect.height = static_cast<int>(source->Height());
  description.channels = source->Bands();
  description.colour = grey ? UIC::ColourGrey : UIC::ColourRGB;
  description.channelFormat.assign(source->Bands(), UIC::ChannelFormat());
  description.pixelSize = source->Bands();
  // Rows are described as packed, one byte per sample: 17 RGB pixels give 51.
  description.lineStep = description.rect.width * source->Bands();
  boost::shared_ptr<tgrid::GriddedDataSource> base = source;
  if (encoder.AttachDataSource(base) != 0 || encoder.AttachOutput(&stream) != 0) return -1;
  if (encoder.DescribeImage(description) != 0) return -1;
  if (encoder.SetParams(JpegMode::Baseline, grey ? JpegColour::Gray : JpegColour::YCbCr,
                        grey ? JpegSampling::Sampling444 : JpegSampling::Sampling420, 0, 0, quality) != 0) {
    return -1;
  }
  if (meter && encoder.AttachProgressMeter(meter) != 0) return -1;
  // Short-circuiting keeps the data from being emitted after a failed header.
  if (encoder.EmitHeader() != 0 || encoder.EmitData() != 0) return -1;
  return 0;
}

std::vector<uint8_t> Encode(const Pixels& pixels, int quality) {
  testsupport::MemoryStream stream;
  if (EncodeToStream(SourceOf(pixels), quality, stream) != 0) throw std::runtime_error("encoding failed");
  return stream.Bytes();
}

std::vector<uint8_t> TurboEncode(const Pixels& pixels, int quality) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool grey = pixels.channels == 1;
  // Pitch 0 means packed rows, and the null out pointer lets the library allocate the buffer,
  // hence tjFree.
  const int failed =
      tjCompress2(handle, pixels.data.data(), pixels.width, 0, pixels.height, grey ? TJPF_GRAY : TJPF_RGB,
                  &out, &size, grey ? TJSAMP_GRAY : TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
  std::vector<uint8_t> file;
  if (failed == 0) file.assign(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  // Thrown only after the buffer and handle are released, so a failed compression leaks neither.
  if (failed != 0) throw std::runtime_error("tjCompress2 failed");
  return file;
}

Header ParseHeader(const std::vector<uint8_t>& file) {
  Header header;
  size_t at = 0;
  while (at + 2 <= file.size()) {
    if (file[at] != 0xFF) throw std::runtime_error("no marker where one belongs");
    Segment segment;
    segment.marker = file[at + 1];
    at += 2;
    if (segment.marker != 0xD8) {
      if (at + 2 > file.size()) throw std::runtime_error("segment length cut off");
      // Big-endian, and counting its own two bytes: 00 10 is 16, leaving 14 bytes of payload.
      // Below 2 the payload range would run backwards.
      const size_t length = static_cast<size_t>(file[at]) << 8 | file[at + 1];
      if (length < 2 || at + length > file.size()) throw std::runtime_error("segment cut off");
      segment.payload.assign(file.begin() + at + 2, file.begin() + at + length);
      at += length;
    }
    const bool scan = segment.marker == 0xDA;
    header.segments.push_back(std::move(segment));
    if (scan) {
      // The SOS segment has been skipped by now, so this is the first entropy-coded byte.
      header.scanStart = at;
      return header;
    }
  }
  throw std::runtime_error("no SOS");
}

std::vector<std::vector<uint8_t>> PayloadsOf(const Header& header, uint8_t marker) {
  std::vector<std::vector<uint8_t>> payloads;
  for (const Segment& s : header.segments) {
    if (s.marker == marker) payloads.push_back(s.payload);
  }
  return payloads;
}

}  // namespace jpegtest
