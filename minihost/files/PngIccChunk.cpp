/*
 * Splices an ICC profile into a finished PNG held in memory: the file is read and checked at both
 * ends, the profile is compressed, and the old bytes are copied around the new chunk. The checks
 * and the compression come before the write, so a failure in them leaves the file untouched.
 */
#include "minihost/files/PngIccChunk.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "host/TerrException.h"
#include "minihost/files/PendingFile.h"

namespace minihost {

namespace {

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const unsigned char kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// Signature 8, then IHDR's length 4, type 4, data 13 and CRC 4: 33, the offset where the new chunk
// goes in.
constexpr size_t kIhdrEnd = 8 + 4 + 4 + 13 + 4;

void Put32(std::vector<unsigned char>& out, uLong value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

// PNG's keyword rule: printable Latin-1, single spaces, none leading or trailing.
std::string Keyword(const std::string& name) {
  // Bytes outside the rule are dropped, not replaced: "  My\tICC  v2 " becomes "MyICC v2".
  std::string keyword;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool printable = (byte >= 0x21 && byte <= 0x7E) || byte >= 0xA1;
    if (printable) {
      keyword += c;
    } else if (byte == ' ' && !keyword.empty() && keyword.back() != ' ') {
      keyword += ' ';
    }
    // Stopping at 79 can leave a space last, which the loop below removes.
    if (keyword.size() == 79) break;
  }
  while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
  return keyword.empty() ? "ICC Profile" : keyword;
}

}  // namespace

void AddPngIccProfile(const std::wstring& path, const std::string& name, const std::string& profile) {
  const std::wstring what = L"Cannot add the ICC profile to " + path + L": ";
  TerrException error("PngIccChunk", "minihost::AddPngIccProfile");
  const std::vector<unsigned char> png = ReadPendingFile(path, what);
  // The size is tested first so that the fixed offsets here and the IEND comparison below stay
  // inside the buffer. Bytes 8 to 11 are IHDR's big-endian length, which must be 13.
  if (png.size() < kIhdrEnd + sizeof kIend || std::memcmp(png.data(), kSignature, 8) != 0 ||
      std::memcmp(png.data() + 12, "IHDR", 4) != 0 || png[8] != 0 || png[9] != 0 || png[10] != 0 ||
      png[11] != 13) {
    error.Throw(__LINE__, (what + L"it is not a PNG file.").c_str());
  }
  if (std::memcmp(png.data() + png.size() - sizeof kIend, kIend, sizeof kIend) != 0)
    error.Throw(__LINE__, (what + L"the PNG file is truncated.").c_str());

  // packedSize goes in as the buffer's capacity and comes back as the bytes produced; only that
  // many are copied into the chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(profile.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(profile.data()),
                static_cast<uLong>(profile.size()), Z_BEST_COMPRESSION) != Z_OK) {
    error.Throw(__LINE__, (what + L"the profile cannot be compressed.").c_str());
  }
  std::vector<unsigned char> chunk = {'i', 'C', 'C', 'P'};
  const std::string keyword = Keyword(name);
  chunk.insert(chunk.end(), keyword.begin(), keyword.end());
  chunk.push_back(0);  // the keyword's end
  chunk.push_back(0);  // compression method: zlib
  chunk.insert(chunk.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));

  std::vector<unsigned char> out(png.begin(), png.begin() + kIhdrEnd);
  out.reserve(png.size() + chunk.size() + 8);
  // The length field counts the data alone, without the 4 type bytes, while the CRC covers both.
  // An 11-byte keyword and 500 packed bytes make a chunk of 4 + 11 + 2 + 500 = 517 and a length of
  // 513.
  Put32(out, static_cast<uLong>(chunk.size() - 4));
  out.insert(out.end(), chunk.begin(), chunk.end());
  Put32(out, crc32(0L, chunk.data(), static_cast<uInt>(chunk.size())));
  out.insert(out.end(), png.begin() + kIhdrEnd, png.end());
  ReplacePendingFile(path, out.data(), out.size());
}

}  // namespace minihost
