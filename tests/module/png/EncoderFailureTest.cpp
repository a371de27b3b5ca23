// How the encoder refuses what it cannot write and survives failures of its
// stream and its data source: a status of −1, never an exception.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstring>

#include "png/FilterMask.h"
#include "tests/module/png/PngTestSupport.h"

namespace {

using testsupport::MemoryStream;

boost::shared_ptr<minihost::MemoryDataSource> LargeSource() { return pngtest::MakeNoiseSource(200, 100, 3); }

// Counts the writes of a successful run so that faults can be placed by index. It relies on equal
// input producing the same sequence of writes each time. The check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
int CleanWriteCount() {
  MemoryStream stream;
  EXPECT_EQ(pngtest::Encode(LargeSource(), pngtest::AlphaDescription(200, 100, 3), stream), 0);
  return stream.Writes();
}

TEST(EncoderStreamFaults, FailedWriteAtFirstMiddleAndLastGivesMinusOne) {
  const int writes = CleanWriteCount();
  ASSERT_GT(writes, 12) << "want an image whose data takes many writes";
  struct Position {
    int call;
    const char* stage;
  };
  // Write indices start at 0, so 13 writes would give faults at 0, 6 and 12. The last write still
  // belongs to the data stage, which means the end of the file is written there and not on
  // release.
  const Position positions[] = {{0, "header"}, {writes / 2, "data"}, {writes - 1, "data"}};
  for (MemoryStream::Fault fault : {MemoryStream::Refuse, MemoryStream::Throw, MemoryStream::ShortButOk}) {
    for (const Position& position : positions) {
      SCOPED_TRACE("fault " + std::to_string(fault) + " at write " + std::to_string(position.call));
      MemoryStream stream;
      stream.FailAt(position.call, fault);
      // Starts at the success value: if Encode threw, the assignment would be skipped and the
      // check for −1 would fail as well.
      int status = 0;
      std::string stage;
      EXPECT_NO_THROW(
          status = pngtest::Encode(LargeSource(), pngtest::AlphaDescription(200, 100, 3), stream, &stage));
      EXPECT_EQ(status, -1);
      EXPECT_EQ(stage, position.stage);
      // The failed write counts too, so a fault at index 6 leaves a count of 7. Any further write,
      // for instance while cleaning up, would raise it.
      EXPECT_EQ(stream.Writes(), position.call + 1) << "writing must stop at the failed write";
    }
  }
}

TEST(EncoderSourceFaults, ExceptionWhileRowsArePulledGivesMinusOne) {
  // Both positions count from 0, and −1 leaves that kind of fault out, so each case throws from
  // one place only.
  struct Fault {
    const char* name;
    int readCall;
    long strip;
  };
  for (const Fault& f :
       {Fault{"first read", 0, -1}, Fault{"third read", 2, -1}, Fault{"second strip", -1, 1}}) {
    SCOPED_TRACE(f.name);
    auto source = pngtest::MakeSource(40, 30, 1, true, 8, 0);
    source->ThrowFromReadPixelBlockAt(f.readCall);
    source->ThrowFromStripReaderAt(f.strip);
    MemoryStream stream;
    int status = 0;
    std::string stage;
    EXPECT_NO_THROW(status = pngtest::Encode(source, pngtest::AlphaDescription(40, 30, 1), stream, &stage));
    EXPECT_EQ(status, -1);
    // Pixels are pulled only after the header has been written, so the exception surfaces in the
    // data stage.
    EXPECT_EQ(stage, "data");
  }
}

TEST(EncoderDescribeImage, AcceptsOnlyLayoutsItCanWrite) {
  struct Case {
    const char* name;
    int channels, colour, sampleType, precision;
    int want;
  };
  // Precision is the bit depth less one: 7 for 8 bits, 15 for 16. SampleU16 is accepted with
  // precision 7 and refused with 15, so the type alone does not decide, while SampleS8 is refused
  // even at precision 7.
  const Case cases[] = {
      {"grey alpha", 2, UIC::ColourGreyAlpha, UIC::SampleU8, 7, 0},
      {"rgb alpha", 4, UIC::ColourRGBA, UIC::SampleU8, 7, 0},
      {"bgr alpha", 4, UIC::ColourBGRA, UIC::SampleU8, 7, 0},
      {"grey", 1, UIC::ColourGrey, UIC::SampleU8, 7, 0},
      {"rgb", 3, UIC::ColourRGB, UIC::SampleU8, 7, 0},
      {"sample type 2, 8-bit", 2, UIC::ColourGreyAlpha, UIC::SampleU16, 7, 0},
      {"four-band source (colour 0)", 5, UIC::ColourUnknown, UIC::SampleU8, 7, -1},
      {"colour code 7", 4, 7, UIC::SampleU8, 7, -1},
      {"channels do not match colour", 3, UIC::ColourGreyAlpha, UIC::SampleU8, 7, -1},
      {"signed samples", 2, UIC::ColourGreyAlpha, UIC::SampleS8, 7, -1},
      {"16-bit samples", 2, UIC::ColourGreyAlpha, UIC::SampleU16, 15, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UIC::ImageDescription image = pngtest::AlphaDescription(5, 4, 1);
    image.channels = c.channels;
    image.colour = c.colour;
    // The list is sized to the channel count so that a refusal comes from the field under test and
    // not from a length mismatch. Only the first entry receives the case's type and precision.
    image.channelFormat.assign(static_cast<size_t>(c.channels), UIC::ChannelFormat());
    image.channelFormat[0].sampleType = c.sampleType;
    image.channelFormat[0].precision = c.precision;
    UIC::PNGEncoder encoder;
    ASSERT_EQ(encoder.Open(), 0);
    EXPECT_EQ(encoder.DescribeImage(image), c.want);
  }
}

TEST(EncoderDescribeImage, RefusesEmptyChannelListAndNegativeSize) {
  UIC::PNGEncoder encoder;
  ASSERT_EQ(encoder.Open(), 0);
  UIC::ImageDescription image = pngtest::AlphaDescription(5, 4, 1);
  image.channelFormat.clear();
  EXPECT_EQ(encoder.DescribeImage(image), -1);
  // Rebuilt from scratch so that the negative width is the only thing wrong, with the channel list
  // filled again.
  image = pngtest::AlphaDescription(-5, 4, 1);
  EXPECT_EQ(encoder.DescribeImage(image), -1);
}

// Grey and RGB without alpha pass DescribeImage, but rows are interleaved with
// the mask only for two and four channels, so nothing is pulled for them.
TEST(EncoderEmitData, RefusesChannelCountsWithoutAlpha) {
  auto source = pngtest::MakeSource(6, 4, 3, false, 64, 0);
  UIC::ImageDescription image = pngtest::AlphaDescription(6, 4, 3);
  image.channels = 3;
  image.colour = UIC::ColourRGB;
  // Keeps the list in step with the channel count, so that DescribeImage accepts the image and the
  // refusal comes from the data stage.
  image.channelFormat.resize(3);
  MemoryStream stream;
  std::string stage;
  EXPECT_EQ(pngtest::Encode(source, image, stream, &stage), -1);
  EXPECT_EQ(stage, "data");
  EXPECT_EQ(source->ReadPixelBlockCalls(), 0);
}

TEST(EncoderEmitHeader, ZeroWidthIsALibpngErrorNotACrash) {
  MemoryStream stream;
  std::string stage;
  // Unlike a negative width, zero gets as far as the header, where libpng rejects it; its error
  // has to come back as a status.
  EXPECT_EQ(pngtest::Encode(pngtest::MakeSource(1, 1, 1, false, 64, 0), pngtest::AlphaDescription(0, 1, 1),
                            stream, &stage),
            -1);
  EXPECT_EQ(stage, "header");
}

TEST(EncoderLifecycle, OperationsNeedOpenAndTheRightOrder) {
  UIC::PNGEncoder encoder;
  // Version details are available before Open and, as the end of this test checks, still after
  // Release.
  const UIC::EncoderVersion* version = encoder.VersionInfo();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->major, 1);
  EXPECT_EQ(version->minor, 0);
  EXPECT_EQ(version->micro, 0);
  EXPECT_EQ(version->build, 0);
  EXPECT_STREQ(version->name, "Intel (R) UIC PNG Encoder");
  EXPECT_STREQ(version->version, "v1.0");
  // The layout is that of the __DATE__ macro: month in three letters, space, day in two
  // characters, space, year in four digits, 11 in all. The length is asserted before the positions
  // are indexed.
  ASSERT_EQ(std::strlen(version->buildDate), 11u);
  EXPECT_EQ(version->buildDate[3], ' ');
  EXPECT_EQ(version->buildDate[6], ' ');
  // The return value is the thread count granted, not a status: asking for 8 yields 1.
  EXPECT_EQ(encoder.SetThreadCount(8), 1);
  EXPECT_EQ(encoder.ThreadCount(), 1);

  MemoryStream stream;
  const unsigned char filters[5] = {1, 0, 0, 0, 0};
  // Before Open each of these calls is refused, although the arguments are ones an open encoder
  // accepts.
  EXPECT_EQ(encoder.AttachOutput(&stream), -1);
  EXPECT_EQ(encoder.DescribeImage(pngtest::AlphaDescription(5, 4, 1)), -1);
  EXPECT_EQ(encoder.EmitHeader(), -1);
  EXPECT_EQ(encoder.EmitData(), -1);
  EXPECT_EQ(encoder.SelectFilters(filters), -1);

  ASSERT_EQ(encoder.Open(), 0);
  EXPECT_EQ(encoder.DescribeImage(pngtest::AlphaDescription(5, 4, 1)), 0);
  EXPECT_EQ(encoder.EmitHeader(), -1) << "no output attached";
  EXPECT_EQ(encoder.EmitData(), -1) << "no header written";
  EXPECT_EQ(stream.Writes(), 0);

  // The refused calls above must leave the encoder usable: it carries on with the description
  // already given, without a new Open or DescribeImage.
  EXPECT_EQ(encoder.AttachDataSource(pngtest::MakeSource(5, 4, 1, false, 64, 0)), 0);
  EXPECT_EQ(encoder.AttachOutput(&stream), 0);
  EXPECT_EQ(encoder.EmitHeader(), 0);
  EXPECT_EQ(encoder.EmitData(), 0);
  // One header allows one pass of image data.
  EXPECT_EQ(encoder.EmitData(), -1) << "the image is finished";
  EXPECT_EQ(encoder.Release(), 0);
  EXPECT_EQ(encoder.State(), nullptr);
  EXPECT_NE(encoder.VersionInfo(), nullptr);
}

// An encoder dropped after its header must not keep libpng's structures (the
// leak checker of the sanitizer build watches this).
TEST(EncoderLifecycle, ReleaseAfterHeaderFreesLibpng) {
  MemoryStream stream;
  UIC::PNGEncoder encoder;
  ASSERT_EQ(encoder.Open(), 0);
  ASSERT_EQ(encoder.AttachOutput(&stream), 0);
  ASSERT_EQ(encoder.DescribeImage(pngtest::AlphaDescription(5, 4, 1)), 0);
  ASSERT_EQ(encoder.EmitHeader(), 0);
  // The second call has to free the libpng structures of the first before making its own, or they
  // would leak. No data source is attached, since the header needs none.
  ASSERT_EQ(encoder.EmitHeader(), 0) << "a second header starts again";
  EXPECT_EQ(encoder.Release(), 0);
}

TEST(EncoderFilters, MaskCombinesSelectionsAndAllWins) {
  // Runs through all 32 combinations of the five selections, one bit each.
  for (int bits = 0; bits < 32; ++bits) {
    UIC::CPNGEncoderState state;
    state.filterSub = bits & 1;
    state.filterUp = (bits >> 1) & 1;
    state.filterAverage = (bits >> 2) & 1;
    state.filterPaeth = (bits >> 3) & 1;
    state.filterAll = (bits >> 4) & 1;
    // The low four bits move up to libpng's flags, 0x10 for Sub to 0x80 for Paeth: bits 5, Sub and
    // Average, give 0x50. The fifth overrides them with 0xF8, which also holds libpng's flag for
    // no filter, 0x08. With nothing selected the mask is 0.
    const int want = state.filterAll ? 0xF8 : (bits & 15) << 4;
    EXPECT_EQ(UIC::FilterMask(state), want) << "selections " << bits;
  }
}

TEST(EncoderFilters, SelectFiltersTakesFiveFlagsInOrder) {
  UIC::PNGEncoder encoder;
  ASSERT_EQ(encoder.Open(), 0);
  EXPECT_EQ(UIC::FilterMask(*encoder.State()), 0xF8) << "Open selects adaptive filtering";
  const unsigned char filters[5] = {0, 1, 0, 1, 0};
  ASSERT_EQ(encoder.SelectFilters(filters), 0);
  // Entries 1 and 3 are Up and Paeth, 0x20 + 0x80. The flags replace the selection made by Open;
  // had that one stayed, the mask would still be 0xF8.
  EXPECT_EQ(UIC::FilterMask(*encoder.State()), 0xA0);
}

}  // namespace
