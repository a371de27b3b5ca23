// The engine's set-up, its bit-stream buffer and the front end's translation.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstring>
#include <limits>
#include <vector>

#include "jpeg/CBitStreamOutput.h"
#include "jpeg/CJPEGEncoder.h"
#include "jpeg/JPEGEncoder.h"
#include "tests/module/jpeg/JpegTestKit.h"

namespace {

// The first line of fields is the input, the second what the engine must derive from it.
struct GeometryCase {
  int channels, width, height;
  int mcusPerRow, mcuRows, paddedWidth, xPadding, yPadding, blocksPerMcu;
};

// The geometry PrepareBuffers derives, and the buffer sizes that follow from it.
TEST(EngineGeometry, FromSizeAndSampling) {
  // A grey MCU is one block of 8 × 8 samples; a colour MCU covers 16 × 16 pixels with six blocks,
  // four of luma and one for each chroma component. For 33 × 48 in colour, 33 / 16 rounds up to 3
  // MCUs, giving a padded width of 48 and 15 columns of padding, while 48 rows fill 3 MCU rows
  // exactly. The last case has the greatest width that the engine accepts.
  const GeometryCase cases[] = {{1, 1, 1, 1, 1, 8, 7, 7, 1},           {1, 8, 16, 1, 2, 8, 0, 0, 1},
                                {1, 9, 17, 2, 3, 16, 7, 7, 1},         {3, 1, 1, 1, 1, 16, 15, 15, 6},
                                {3, 32, 17, 2, 2, 32, 0, 15, 6},       {3, 33, 48, 3, 3, 48, 15, 0, 6},
                                {1, 65535, 3, 8192, 1, 65536, 1, 5, 1}};
  for (const GeometryCase& c : cases) {
    CJPEGEncoder engine;
    testsupport::MemoryStream stream;
    engine.AttachOutput(&stream);
    const bool grey = c.channels == 1;
    // No pixels are given, as the geometry follows from the description alone.
    engine.DescribeSource(nullptr, c.width * c.channels, c.width, c.height, c.channels,
                          grey ? JpegColour::Gray : JpegColour::Rgb, 0, 8);
    ASSERT_EQ(
        engine.ConfigureEncoding(1, grey ? JpegColour::Gray : JpegColour::YCbCr, grey ? 0 : 3, 0, 0, 87, 0),
        JpegStatus::Ok);
    ASSERT_EQ(engine.PrepareBuffers(), JpegStatus::Ok);
    EXPECT_EQ(engine.mcusPerRow, c.mcusPerRow);
    EXPECT_EQ(engine.mcuRows, c.mcuRows);
    EXPECT_EQ(engine.paddedWidth, c.paddedWidth);
    EXPECT_EQ(engine.xPadding, c.xPadding);
    EXPECT_EQ(engine.yPadding, c.yPadding);
    EXPECT_EQ(engine.blocksPerMcu, c.blocksPerMcu);
    // Starts at the first chroma component, so the loop is empty for grey. Chroma is halved both
    // ways: half the padded width, and 8 rows for the 16 of an MCU row.
    for (int i = 1; i < engine.componentCount; ++i) {
      EXPECT_EQ(engine.components[i].ssStep, c.paddedWidth / 2);
      EXPECT_EQ(engine.components[i].ssRows, 8);
    }
  }
}

// What the engine refuses: modes and options it does not implement, sizes
// SOF0 cannot carry and sources whose rows would be read out of bounds.
TEST(EngineGeometry, RefusesWhatItCannotEncode) {
  struct Case {
    int width, height, channels, lineStep, sourceColour, precision, mode, jpegColour, sampling, restart,
        optimise;
  };
  const int maxInt = std::numeric_limits<int>::max();
  // In order: sizes of zero or below, sizes over the 16 bits of SOF0, sizes near the limit of int
  // whose products could overflow, channel counts that do not fit the colour, and a line step of
  // 31 where ten RGB pixels take 30. The rest each change one setting: precision, mode, JPEG
  // colour, sampling, restart interval and table optimisation.
  const Case cases[] = {{0, 10, 1, 0, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 0, 0},
                        {10, 0, 1, 10, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 0, 0},
                        {-5, 10, 1, -5, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 0, 0},
                        {65536, 10, 1, 65536, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 0, 0},
                        {10, 65536, 1, 10, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 0, 0},
                        {maxInt, 16, 1, maxInt, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 0, 0},
                        {maxInt, maxInt, 3, maxInt, JpegColour::Rgb, 8, 1, JpegColour::YCbCr, 3, 0, 0},
                        {10, 10, 3, 30, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 0, 0},
                        {10, 10, 1, 10, JpegColour::Rgb, 8, 1, JpegColour::YCbCr, 3, 0, 0},
                        {10, 10, 4, 40, JpegColour::Rgb, 8, 1, JpegColour::YCbCr, 3, 0, 0},
                        {10, 10, 3, 31, JpegColour::Rgb, 8, 1, JpegColour::YCbCr, 3, 0, 0},
                        {10, 10, 1, 10, JpegColour::Gray, 12, 1, JpegColour::Gray, 0, 0, 0},
                        {10, 10, 1, 10, JpegColour::Gray, 8, 2, JpegColour::Gray, 0, 0, 0},
                        {10, 10, 1, 10, JpegColour::Gray, 8, 1, 3, 0, 0, 0},
                        {10, 10, 3, 30, JpegColour::Rgb, 8, 1, JpegColour::YCbCr, 2, 0, 0},
                        {10, 10, 1, 10, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 4, 0},
                        {10, 10, 1, 10, JpegColour::Gray, 8, 1, JpegColour::Gray, 0, 0, 1}};
  for (const Case& c : cases) {
    CJPEGEncoder engine;
    engine.DescribeSource(nullptr, c.lineStep, c.width, c.height, c.channels, c.sourceColour, 0, c.precision);
    EXPECT_EQ(engine.ConfigureEncoding(c.mode, c.jpegColour, c.sampling, c.restart, c.optimise, 87, 0),
              JpegStatus::BadParameter)
        << c.width << " x " << c.height << ", " << c.channels << " channels";
    // The refusal lasts: a caller that ignores the status of ConfigureEncoding gets the same
    // answer from the later steps.
    EXPECT_EQ(engine.EmitHeader(), JpegStatus::BadParameter);
    EXPECT_EQ(engine.EmitScan(), JpegStatus::BadParameter);
  }
}

// ConfigureEncoding alone sets up the tables, before any header is written. A null spec, or a
// ready of 0, marks a table that is not in use.
TEST(EngineTables, GreyUsesTableZeroOnly) {
  CJPEGEncoder engine;
  engine.DescribeSource(nullptr, 10, 10, 10, 1, JpegColour::Gray, 0, 8);
  ASSERT_EQ(engine.ConfigureEncoding(1, JpegColour::Gray, 0, 0, 0, 87, 0), JpegStatus::Ok);
  EXPECT_EQ(engine.quantTables[0].ready, 1);
  EXPECT_NE(engine.dcTables[0].spec, nullptr);
  EXPECT_NE(engine.acTables[0].spec, nullptr);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(engine.quantTables[i].ready, 0);
    EXPECT_EQ(engine.dcTables[i].spec, nullptr);
    EXPECT_EQ(engine.acTables[i].spec, nullptr);
  }
}

// A source whose colour the engine has no conversion for fails after the
// scan with -1, and writes no EOI.
TEST(EngineScan, NoConversionIsReportedAfterTheScan) {
  auto source = jpegtest::SourceOf(jpegtest::PhotoLike(20, 20, 3));
  testsupport::MemoryStream stream;
  CJPEGEncoder engine;
  engine.AttachDataSource(source);
  engine.AttachOutput(&stream);
  engine.DescribeSource(nullptr, 60, 20, 20, 3, JpegColour::Rgb, 0, 8);
  // RGB as the JPEG colour passes configuration and the header, so the missing conversion first
  // shows in the status of EmitScan.
  ASSERT_EQ(engine.ConfigureEncoding(1, JpegColour::Rgb, 3, 0, 0, 87, 0), JpegStatus::Ok);
  ASSERT_EQ(engine.EmitHeader(), JpegStatus::Ok);
  EXPECT_EQ(engine.EmitScan(), JpegStatus::NoConversion);
  // The working strip must be given up on the failing path too.
  EXPECT_EQ(engine.strip, nullptr);
  // Guards the index below: with fewer than two bytes, size() - 2 would wrap around.
  ASSERT_GE(stream.Bytes().size(), 2u);
  EXPECT_FALSE(stream.Bytes()[stream.Bytes().size() - 2] == 0xFF && stream.Bytes().back() == 0xD9);
}

// A 4096-byte buffer on a stream that records every write.
struct BufferFixture {
  // Declared before bits, so it is destroyed after the buffer that has been attached to it.
  testsupport::MemoryStream stream;
  CBitStreamOutput bits;
  BufferFixture() {
    bits.Attach(&stream);
    bits.Allocate(4096);
  }
  // Values over 255 are cut to their low byte, so the contents repeat every 256 bytes.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(bits.PutByte(i), JpegStatus::Ok);
  }
};

TEST(BitStream, FlushWritesOnlyWhenTooLittleIsFree) {
  BufferFixture f;
  // Leaves 300 bytes free, more than the 256 asked for, so the flush has nothing to do.
  f.Fill(4096 - 300);
  EXPECT_EQ(f.bits.Flush(256), JpegStatus::Ok);
  EXPECT_TRUE(f.stream.WriteSizes().empty());
  // Now exactly 256 bytes are free, and this already counts as too little: all 4096 - 256 = 3840
  // bytes held go out in one write, position returns to 0 and written grows by the same amount.
  f.Fill(44);  // 256 free
  EXPECT_EQ(f.bits.Flush(256), JpegStatus::Ok);
  EXPECT_EQ(f.stream.WriteSizes(), (std::vector<uint64_t>{4096 - 256}));
  EXPECT_EQ(f.bits.position, 0);
  EXPECT_EQ(f.bits.written, 4096 - 256);
  f.Fill(3);
  // With 0 the held bytes are written however much is free, here 3 bytes with 4093 free. This is
  // how the rest is pushed out at the end.
  EXPECT_EQ(f.bits.Flush(0), JpegStatus::Ok);
  EXPECT_EQ(f.stream.WriteSizes().back(), 3u);
}

TEST(BitStream, PutByteWritesAFullBufferOutFirst) {
  BufferFixture f;
  // The byte that fills the buffer does not cause a write; the next one does, before it is stored.
  f.Fill(4096);
  EXPECT_TRUE(f.stream.WriteSizes().empty());
  // The high byte goes first, as JPEG stores its 16-bit values.
  ASSERT_EQ(f.bits.PutWord(0xABCD), JpegStatus::Ok);
  EXPECT_EQ(f.stream.WriteSizes(), (std::vector<uint64_t>{4096}));
  EXPECT_EQ(f.bits.position, 2);
  EXPECT_EQ(f.bits.buffer[0], 0xAB);
  EXPECT_EQ(f.bits.buffer[1], 0xCD);
  EXPECT_EQ(f.stream.Bytes()[4095], static_cast<uint8_t>(4095));
}

TEST(BitStream, Failures) {
  BufferFixture overrun;
  // A position of 4096 means a full buffer and is valid; 4097 lies beyond the end, so neither call
  // may touch the memory.
  overrun.bits.position = 4097;
  EXPECT_EQ(overrun.bits.PutByte(1), JpegStatus::BufferOverrun);
  EXPECT_EQ(overrun.bits.Flush(0), JpegStatus::BufferOverrun);

  BufferFixture shortWrite;
  // The stream takes 10 of the 20 bytes. After a short write neither position nor written moves,
  // so the counters do not claim bytes that failed to go out.
  shortWrite.stream.SetCapacity(10);
  shortWrite.Fill(20);
  EXPECT_EQ(shortWrite.bits.Flush(0), JpegStatus::ShortWrite);
  EXPECT_EQ(shortWrite.bits.position, 20);
  EXPECT_EQ(shortWrite.bits.written, 0);

  // Without Allocate there is no room for even one byte, and PutByte must notice this before it
  // stores anything.
  CBitStreamOutput unallocated;
  EXPECT_EQ(unallocated.PutByte(1), JpegStatus::BufferOverrun);
}

// A header below 4096 bytes reaches the stream in one write.
TEST(BitStream, HeaderInOneWrite) {
  for (int channels : {1, 3}) {
    auto source = jpegtest::SourceOf(jpegtest::PhotoLike(40, 40, channels));
    testsupport::MemoryStream stream;
    UIC::JPEGEncoder encoder;
    encoder.Open();
    UIC::ImageDescription description;
    description.rect.width = 40;
    description.rect.height = 40;
    description.channels = channels;
    description.colour = channels == 1 ? UIC::ColourGrey : UIC::ColourRGB;
    // One format for each channel, left at its defaults.
    description.channelFormat.assign(channels, UIC::ChannelFormat());
    description.lineStep = 40 * channels;
    encoder.AttachOutput(&stream);
    ASSERT_EQ(encoder.DescribeImage(description), 0);
    ASSERT_EQ(encoder.SetParams(1, channels == 1 ? 1 : 4, channels == 1 ? 0 : 3, 0, 0, 87), 0);
    ASSERT_EQ(encoder.EmitHeader(), 0);
    ASSERT_EQ(stream.WriteSizes().size(), 1u);
    // The sum follows the segments: 20 bytes for SOI and APP0, 69 for a quantisation table, 13 or
    // 19 for SOF0 with one or three components, 33 for a DC and 183 for an AC Huffman table. Grey
    // has one set of tables and gives 318; colour has two and gives 609. SOS is not included, so
    // it does not belong to EmitHeader.
    EXPECT_EQ(stream.WriteSizes()[0],
              channels == 1 ? 20u + 69 + 13 + 33 + 183 : 20u + 2 * 69 + 19 + 2 * (33 + 183));
  }
}

TEST(FrontEnd, TranslatesTheDescription) {
  struct Case {
    int colour, channels, lineStep, engineColour;
  };
  const Case cases[] = {{UIC::ColourGrey, 1, 30, JpegColour::Gray}, {UIC::ColourRGB, 3, 90, JpegColour::Rgb}};
  for (const Case& c : cases) {
    UIC::JPEGEncoder encoder;
    ASSERT_EQ(encoder.Open(), 0);
    CJPEGEncoder* engine = encoder.Engine();
    // Opening again keeps the existing engine, so a pointer obtained earlier stays good.
    ASSERT_EQ(encoder.Open(), 0);
    EXPECT_EQ(encoder.Engine(), engine);
    UIC::ImageDescription description;
    description.rect.width = 30;
    description.rect.height = 12;
    description.channels = c.channels;
    description.colour = c.colour;
    description.channelFormat.assign(c.channels, UIC::ChannelFormat());
    description.lineStep = c.lineStep;
    ASSERT_EQ(encoder.DescribeImage(description), 0);
    EXPECT_EQ(engine->sourceColour, c.engineColour);
    EXPECT_EQ(engine->lineStep, c.lineStep);
    EXPECT_EQ(engine->width, 30);
    EXPECT_EQ(engine->height, 12);
    EXPECT_EQ(engine->channels, c.channels);
    EXPECT_EQ(engine->precision, 8);
    EXPECT_EQ(engine->sourceSampling, JpegSampling::Sampling444);

    // Other sample types and layouts are refused before the engine is touched.
    UIC::ImageDescription other = description;
    // The width differs from the accepted one on purpose: if a refused description reached the
    // engine, the check for 30 below would fail.
    other.rect.width = 99;
    other.channelFormat[0].sampleType = UIC::SampleU16;
    EXPECT_EQ(encoder.DescribeImage(other), -1);
    other = description;
    other.rect.width = 99;
    other.order = UIC::OrderPlane;
    EXPECT_EQ(encoder.DescribeImage(other), -1);
    EXPECT_EQ(engine->width, 30);
  }
}

// Before Open there is no engine. Writing a header then fails with -1, while releasing and
// detaching still answer 0, so clean-up needs no check. Asking for 8 threads gives 1, the same as
// ThreadCount.
TEST(FrontEnd, FixedAnswers) {
  UIC::JPEGEncoder neverOpened;
  EXPECT_EQ(neverOpened.Engine(), nullptr);
  EXPECT_EQ(neverOpened.EmitHeader(), -1);
  EXPECT_EQ(neverOpened.ThreadCount(), 1);
  EXPECT_EQ(neverOpened.SetThreadCount(8), 1);
  EXPECT_EQ(neverOpened.Release(), 0);
  EXPECT_EQ(neverOpened.DetachOutput(), 0);
  const UIC::EncoderVersion* version = neverOpened.VersionInfo();
  EXPECT_STREQ(version->name, "Intel(R) UIC JPEG Encoder");
  EXPECT_STREQ(version->version, "v0.0.1.0 alpha");
  EXPECT_EQ(version->micro, 1);
}

}  // namespace
