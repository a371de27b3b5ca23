// The marker segments of the JPEG/JFIF stream (T.81 B.2, JFIF APP0), big-endian.

#include "jpeg/CJPEGEncoder.h"

// Builds each marker segment from the encoder's fields and tables and hands it to bitStream, byte
// runs through PutBytes and 16-bit fields through PutWord. A writer goes on only while the status
// is Ok, so the first failure is what the caller gets; bytes put before it are not taken back.
// Each segment length counts its own two bytes but not the marker.
JpegStatus CJPEGEncoder::PutBytes(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    const JpegStatus status = bitStream.PutByte(bytes[i]);
    if (status != JpegStatus::Ok) return status;
  }
  return JpegStatus::Ok;
}

JpegStatus CJPEGEncoder::WriteSOI() { return bitStream.PutWord(0xFFD8); }

JpegStatus CJPEGEncoder::WriteEOI() { return bitStream.PutWord(0xFFD9); }

JpegStatus CJPEGEncoder::WriteAPP0() {
  // Length 0x0010 is 16: 2 for itself, 5 for "JFIF" and its zero, 2 for version 1.02, 1 for the
  // units, 4 for the densities and 2 for the thumbnail size.
  const uint8_t head[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02};
  JpegStatus status = PutBytes(head, sizeof(head));
  if (status == JpegStatus::Ok) status = bitStream.PutByte(densityUnits);
  if (status == JpegStatus::Ok) status = bitStream.PutWord(xDensity);
  if (status == JpegStatus::Ok) status = bitStream.PutWord(yDensity);
  // No thumbnail: width and height 0.
  if (status == JpegStatus::Ok) status = bitStream.PutWord(0);
  return status;
}

JpegStatus CJPEGEncoder::WriteDQT(const CJPEGEncoderQuantTable& table) {
  // 67 is 2 length bytes, this precision and id byte, and 64 one-byte entries. raw is sent as it
  // stands, so it must already be in zigzag order.
  const uint8_t head[] = {0xFF, 0xDB, 0x00, 67, static_cast<uint8_t>(table.entryPrecision << 4 | table.id)};
  const JpegStatus status = PutBytes(head, sizeof(head));
  return status != JpegStatus::Ok ? status : PutBytes(table.raw, 64);
}

JpegStatus CJPEGEncoder::WriteSOF0() {
  JpegStatus status = bitStream.PutWord(0xFFC0);
  // Three components give 17, one gives 11.
  if (status == JpegStatus::Ok) status = bitStream.PutWord(8 + 3 * componentCount);
  if (status == JpegStatus::Ok) status = bitStream.PutByte(8);
  if (status == JpegStatus::Ok) status = bitStream.PutWord(height);
  if (status == JpegStatus::Ok) status = bitStream.PutWord(width);
  if (status == JpegStatus::Ok) status = bitStream.PutByte(componentCount);
  for (int i = 0; i < componentCount && status == JpegStatus::Ok; ++i) {
    const CJPEGColorComponent& c = components[i];
    const uint8_t entry[] = {static_cast<uint8_t>(c.index),
                             static_cast<uint8_t>(c.hSampling << 4 | c.vSampling),
                             static_cast<uint8_t>(c.quantSelector)};
    status = PutBytes(entry, sizeof(entry));
  }
  return status;
}

JpegStatus CJPEGEncoder::WriteDHT(const CJPEGEncoderHuffmanTable& table) {
  const int count = table.ValueCount();
  // 2 length bytes, the class and id byte and 16 code counts make 19; 12 values give 31. A decoder
  // reads as many values as the counts add up to, so ValueCount must agree with bits.
  const int length = 19 + count;
  const uint8_t head[] = {0xFF, 0xC4, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                          static_cast<uint8_t>(table.tableClass << 4 | table.id)};
  JpegStatus status = PutBytes(head, sizeof(head));
  if (status == JpegStatus::Ok) status = PutBytes(table.bits, 16);
  if (status == JpegStatus::Ok) status = PutBytes(table.values, count);
  return status;
}

JpegStatus CJPEGEncoder::WriteSOS() {
  const uint8_t head[] = {0xFF, 0xDA, 0x00, static_cast<uint8_t>(6 + 2 * componentCount),
                          static_cast<uint8_t>(componentCount)};
  JpegStatus status = PutBytes(head, sizeof(head));
  for (int i = 0; i < componentCount && status == JpegStatus::Ok; ++i) {
    const CJPEGColorComponent& c = components[i];
    // The same index as in WriteSOF0, which is how a decoder matches scan and frame components.
    const uint8_t entry[] = {static_cast<uint8_t>(c.index),
                             static_cast<uint8_t>(c.dcSelector << 4 | c.acSelector)};
    status = PutBytes(entry, sizeof(entry));
  }
  // Coefficients 0 to 63 with no successive approximation, as a sequential scan requires.
  const uint8_t tail[] = {0x00, 0x3F, 0x00};
  if (status == JpegStatus::Ok) status = PutBytes(tail, sizeof(tail));
  return status;
}
