// Golden digests of written files: a few deterministic rasters saved through
// the JPEG and PNG writers, each file's SHA-256 against the one recorded when
// the table was made. Any change of output bytes, on any kernel target (ctest
// also runs this program with EXPORTFORMATS_FORCE_SCALAR=1), fails here and
// must be deliberate: then record the new digests.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "minihost/rasters/MemoryDataSource.h"
#include "tests/support/Decode.h"
#include "tests/support/Sha256.h"
#include "tests/support/TempDir.h"
#include "writers/IPPJpeg.h"
#include "writers/IPPPng.h"

namespace {

enum class Format { Jpeg, Png };

struct GoldenCase {
  const char* name;
  Format format;
  int width, height, bands;
  int quality;  // JPEG only
  const char* sha256;
};

// The case's name, in test names and failure messages.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

// A raster with gradients, hard edges and hashed noise, different in every
// band and corner, so that swapped bands, flipped rows and edge faults all
// change the bytes.
uint8_t Sample(int band, long x, long y) {
  uint32_t noise = static_cast<uint32_t>(x * 73856093u) ^ static_cast<uint32_t>(y * 19349663u) ^
                   static_cast<uint32_t>((band + 1) * 83492791u);
  noise = (noise ^ (noise >> 13)) * 0x5bd1e995u;
  const int gradient = static_cast<int>((x * (3 + band) + y * (5 - band)) & 0xFF);
  const int edge = ((x / 11 + y / 7 + band) & 1) ? 60 : 0;
  return static_cast<uint8_t>((gradient + edge + static_cast<int>((noise >> 24) & 0x1F)) & 0xFF);
}

boost::shared_ptr<minihost::MemoryDataSource> MakeSource(const GoldenCase& c) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(c.width, c.height, c.bands);
  for (int b = 0; b < c.bands; ++b) {
    for (long y = 0; y < c.height; ++y) {
      for (long x = 0; x < c.width; ++x) source->SetPixel(b, x, y, Sample(b, x, y));
    }
  }
  // A mask with a hole and a ragged right edge: PNG's alpha.
  std::vector<uint8_t> mask(static_cast<size_t>(c.width) * c.height, 255);
  for (long y = 0; y < c.height; ++y) {
    for (long x = 0; x < c.width; ++x) {
      const bool hole = x > c.width / 3 && x < c.width / 2 && y > c.height / 4 && y < c.height / 2;
      if (hole || x >= c.width - (y % 5)) mask[static_cast<size_t>(y) * c.width + x] = 0;
    }
  }
  source->SetMask(mask);
  return source;
}

class GoldenDigest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenDigest, WrittenFileHasTheRecordedDigest) {
  const GoldenCase& c = GetParam();
  boost::shared_ptr<tgrid::GriddedDataSource> source = MakeSource(c);
  testsupport::TempDir dir;
  const std::wstring path = dir.WFile("out");
  bool written = false;
  if (c.format == Format::Jpeg) {
    IPPJpeg writer(source, path.c_str(), c.quality, nullptr);
    written = writer.WriteImage();
  } else {
    IPPPng writer(source, path.c_str(), nullptr);
    written = writer.WriteImage();
  }
  ASSERT_TRUE(written);
  const std::string have = testsupport::Sha256Hex(testsupport::ReadFileBytes(dir.File("out")));
  EXPECT_EQ(have, c.sha256) << "have " << have << ", want " << c.sha256;
}

// Sizes that are not multiples of the MCU, so that both edges are padded, and
// tall enough for several strips.
const GoldenCase kCases[] = {
    {"JpegGreyQ1", Format::Jpeg, 203, 131, 1, 1,
     "a68b07e2f803769d0ddbb0ade1f96b0d1eff9baab3b83a6b98fb97ff596e2b20"},
    {"JpegGreyQ50", Format::Jpeg, 203, 131, 1, 50,
     "ac06ea86caa2f9532dd3b37be0190672dab8439af4fc025ef41cc9d91ca05d6c"},
    {"JpegGreyQ87", Format::Jpeg, 203, 131, 1, 87,
     "f16dd4382f540523a7917a6004afa68d65abcb7630c49b54118aef42ace464d7"},
    {"JpegGreyQ100", Format::Jpeg, 203, 131, 1, 100,
     "06b146d82663540154625aadfe7f7ed735a9e69a18145376b79959f5cc394cbd"},
    {"JpegGreyTiny", Format::Jpeg, 1, 1, 1, 87,
     "77c8a0f45c8670fd8041370847bad04f3dae3e724328e9101db046be0d696245"},
    {"Jpeg420Q1", Format::Jpeg, 203, 131, 3, 1,
     "3aac57e7701a694a20c8adc5f99d3ec37a565db376de299b8d2a9caf9fa5bd49"},
    {"Jpeg420Q50", Format::Jpeg, 203, 131, 3, 50,
     "b5038ae2f121dd26085c74a60e3fa1d10bb9daaf735dcaf02c8634aabdfd7df0"},
    {"Jpeg420Q87", Format::Jpeg, 203, 131, 3, 87,
     "e9dd79550130dc2e2d075a57b6c8413b118c0fb70a73ab9f840c806509482a29"},
    {"Jpeg420Q100", Format::Jpeg, 203, 131, 3, 100,
     "925c758e024930f0a057fb3bc5eed2d300c8625405c167e117b92411f56f93c8"},
    {"Jpeg420Wide", Format::Jpeg, 1031, 17, 3, 95,
     "a1991aecfd49ac679e6101527844f3faa4bb8cfdd9b675621b1012735ddea21e"},
    // Grey strips wider than one batch of the transform and coder, with the
    // last batch short: padded, and used where they lie.
    {"JpegGreyWide", Format::Jpeg, 1031, 17, 1, 95,
     "133da9f64cc137870f9b509090ad9edc7644f03757bda748f83e7daa91f2fd94"},
    {"JpegGreyWideInPlace", Format::Jpeg, 1024, 16, 1, 95,
     "a30fca28b7fdb53ba3b54d33661b2f46d0d4ca75ff07895f115cc6ba07729eba"},
    {"PngGreyAlpha", Format::Png, 203, 131, 1, 0,
     "e2e3398f90a1b7c698d45605cb8f7c98e61199da45a2f7719498fda6d047d723"},
    {"PngRgba", Format::Png, 203, 131, 3, 0,
     "ceac88aefec983445f95bd10172be09d27bbeb16d000805b8982b09facd6645c"},
    {"PngRgbaWide", Format::Png, 1031, 17, 3, 0,
     "208fec6cc5935c146c24146497451751741e4d86c7ff9952125434e95fca0991"},
};

INSTANTIATE_TEST_SUITE_P(Files, GoldenDigest, ::testing::ValuesIn(kCases),
                         ::testing::PrintToStringParamName());

TEST(Sha256, KnownVectors) {
  EXPECT_EQ(testsupport::Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(testsupport::Sha256Hex({'a', 'b', 'c'}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(testsupport::Sha256Hex(std::vector<uint8_t>(twoBlocks.begin(), twoBlocks.end())),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
