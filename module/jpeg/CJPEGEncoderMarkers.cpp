// The marker segments of the JPEG/JFIF stream (T.81 B.2, JFIF APP0), big-endian.

#include "jpeg/CJPEGEncoder.h"
#include "jpeg/JpegMarkers.h"

using namespace JpegMarker;
using namespace JpegSegment;

namespace {

// A marker as the 16-bit word PutWord writes.
constexpr int MarkerWord(uint8_t marker) { return kPrefix << 8 | marker; }

}  // namespace

// Each byte goes through PutByte, so a run longer than the free space is split across a flush. On
// failure the bytes before the failing one have already been accepted.
JpegStatus CJPEGEncoder::PutBytes(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    const JpegStatus status = bitStream.PutByte(bytes[i]);
    if (status != JpegStatus::Ok) return status;
  }
  return JpegStatus::Ok;
}

// SOI and EOI stand alone: unlike the segments below, they carry no length word.
JpegStatus CJPEGEncoder::WriteSOI() { return bitStream.PutWord(MarkerWord(M_SOI)); }

JpegStatus CJPEGEncoder::WriteEOI() { return bitStream.PutWord(MarkerWord(M_EOI)); }

// A segment's length counts its own two bytes but not the marker. Here that is 2 for the length, 5
// for the identifier, 2 for the version, 1 for the units, 4 for the densities and 2 for the
// thumbnail size, 16 in all.
JpegStatus CJPEGEncoder::WriteAPP0() {
  // "JFIF\0", version 1.02.
  const uint8_t head[] = {kPrefix, M_APP0, 0x00, kApp0Length, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02};
  JpegStatus status = PutBytes(head, sizeof(head));
  if (status == JpegStatus::Ok) status = bitStream.PutByte(densityUnits);
  if (status == JpegStatus::Ok) status = bitStream.PutWord(xDensity);
  if (status == JpegStatus::Ok) status = bitStream.PutWord(yDensity);
  // No thumbnail: width and height 0.
  if (status == JpegStatus::Ok) status = bitStream.PutWord(0);
  return status;
}

// The segment carries one table of one-byte entries: 2 length bytes, the byte with Pq and Tq, and
// 64 entries make 67. Precision 0 with table 1 packs into 0x01.
JpegStatus CJPEGEncoder::WriteDQT(const CJPEGEncoderQuantTable& table) {
  const uint8_t head[] = {kPrefix, M_DQT, 0x00, kDqtLength,
                          static_cast<uint8_t>(table.entryPrecision << 4 | table.id)};
  const JpegStatus status = PutBytes(head, sizeof(head));
  return status != JpegStatus::Ok ? status : PutBytes(table.raw, kBlockSize);
}

// Uses the index and sampling factors that PrepareBuffers sets, so EmitHeader runs that first.
// Each component adds 3 bytes to the length, 9 for a colour image.
JpegStatus CJPEGEncoder::WriteSOF0() {
  JpegStatus status = bitStream.PutWord(MarkerWord(M_SOF0));
  if (status == JpegStatus::Ok) status = bitStream.PutWord(kSof0BaseLength + 3 * componentCount);
  if (status == JpegStatus::Ok) status = bitStream.PutByte(kSamplePrecision);
  // The true image size is written, not the padded one, so a decoder can cut off the padding in
  // the last MCUs.
  if (status == JpegStatus::Ok) status = bitStream.PutWord(height);
  if (status == JpegStatus::Ok) status = bitStream.PutWord(width);
  if (status == JpegStatus::Ok) status = bitStream.PutByte(componentCount);
  for (int i = 0; i < componentCount && status == JpegStatus::Ok; ++i) {
    const CJPEGColorComponent& c = components[i];
    // H and V share the second byte: 2 * 2 sampling gives 0x22, and 1 * 1 gives 0x11.
    const uint8_t entry[] = {static_cast<uint8_t>(c.index),
                             static_cast<uint8_t>(c.hSampling << 4 | c.vSampling),
                             static_cast<uint8_t>(c.quantSelector)};
    status = PutBytes(entry, sizeof(entry));
  }
  return status;
}

// The length varies with the table, so the values are counted before the head is built. With 162
// values it is 2 + 1 + 16 + 162 = 181.
JpegStatus CJPEGEncoder::WriteDHT(const CJPEGEncoderHuffmanTable& table) {
  const int count = table.ValueCount();
  const int length = kDhtBaseLength + count;
  const uint8_t head[] = {kPrefix, M_DHT, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                          static_cast<uint8_t>(table.tableClass << 4 | table.id)};
  JpegStatus status = PutBytes(head, sizeof(head));
  if (status == JpegStatus::Ok) status = PutBytes(table.bits, kCodeLengths);
  if (status == JpegStatus::Ok) status = PutBytes(table.values, count);
  return status;
}

// Lists the components in the order and with the index that WriteSOF0 gave them, which lets a
// decoder match the two. Each entry adds 2 bytes to the length, 6 for a colour image.
JpegStatus CJPEGEncoder::WriteSOS() {
  const uint8_t head[] = {kPrefix, M_SOS, 0x00, static_cast<uint8_t>(kSosBaseLength + 2 * componentCount),
                          static_cast<uint8_t>(componentCount)};
  JpegStatus status = PutBytes(head, sizeof(head));
  for (int i = 0; i < componentCount && status == JpegStatus::Ok; ++i) {
    const CJPEGColorComponent& c = components[i];
    // The DC selector takes the high four bits and the AC selector the low four, so Cb and Cr on
    // table 1 give 0x11.
    const uint8_t entry[] = {static_cast<uint8_t>(c.index),
                             static_cast<uint8_t>(c.dcSelector << 4 | c.acSelector)};
    status = PutBytes(entry, sizeof(entry));
  }
  // These bytes end the segment; the entropy-coded data follows directly.
  const uint8_t tail[] = {kSpectralStart, kSpectralEnd, kSuccessiveApproximation};
  if (status == JpegStatus::Ok) status = PutBytes(tail, sizeof(tail));
  return status;
}
