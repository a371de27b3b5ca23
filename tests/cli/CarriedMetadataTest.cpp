// What a file carries of its source: the ICC profile (JPEG APP2 chunks, PNG
// iCCP), EXIF and XMP (JPEG APP1) and -co COMMENT (COM), read back from the
// file itself by GDAL (GDAL_PAM_ENABLED=NO), libjpeg-turbo and libpng; the
// pixels stay those of the file without them.

#include <cpl_conv.h>
#include <cpl_string.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// After <cstdio>: libjpeg's header needs FILE.
#include <jpeglib.h>

#include "tests/cli/CliFixture.h"
#include "tests/support/Decode.h"

namespace {

// A well-formed RGB display profile of size bytes (header, no tags, then
// filler), as libpng checks an iCCP profile.
std::string IccProfile(size_t size) {
  // Starts as all zeros, so header fields not set below, and the tag count, stay zero.
  std::string profile(size, '\0');
  auto put32 = [&](size_t at, uint32_t value) {
    // Stores the value with its high byte first, as ICC profiles require: 3000 becomes 00 00 0B
    // B8.
    for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  // The profile states its own length, which libpng compares with the real one.
  put32(0, static_cast<uint32_t>(size));
  put32(8, 0x02100000);
  std::memcpy(&profile[12], "mntrRGB XYZ ", 12);
  std::memcpy(&profile[36], "acsp", 4);
  put32(68, 63190);  // the D50 illuminant
  put32(72, 65536);
  put32(76, 54061);
  // i * 7 alone repeats every 256 bytes; the second term shifts the pattern, so a lost or swapped
  // chunk shows up when profiles are compared.
  for (size_t i = 132; i < size; ++i) profile[i] = static_cast<char>(i * 7 + i / 251);
  return profile;
}

const char kXmp[] =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta><?xpacket end='w'?>";

// Values are in the form GDAL reports them after reading EXIF, since the tests compare this map
// with what is read back.
const std::map<std::string, std::string> kExif = {
    {"EXIF_Make", "Canon"},
    {"EXIF_ExposureTime", "(0.004)"},
    {"EXIF_ExifVersion", "0230"},
    {"EXIF_ISOSpeedRatings", "100"},
    {"EXIF_GPSLatitudeRef", "N"},
    {"EXIF_GPSLatitude", "(41) (53) (2.5)"},
    {"EXIF_DateTimeOriginal", "2024:05:01 10:20:30"},
};

// The comment joins all COM segments; xmp is true only when the packet equals kXmp exactly.
struct Markers {
  std::string icc, comment;
  bool exif = false, xmp = false;
};

// What libjpeg-turbo finds in the file's markers.
Markers ReadMarkers(const std::vector<uint8_t>& file) {
  Markers markers;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  // The standard handler ends the process on a fatal error, so a file that libjpeg cannot parse
  // stops the whole test program.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  // Markers must be requested before the header is read, as libjpeg otherwise skips them. The
  // limit 0xFFFF is no smaller than any segment, so none is cut.
  jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  JOCTET* icc = nullptr;
  unsigned int iccSize = 0;
  // Joins the saved APP2 chunks in sequence into a malloc'ed buffer that the caller frees; without
  // a profile icc stays null, which free accepts.
  if (jpeg_read_icc_profile(&info, &icc, &iccSize)) markers.icc.assign(reinterpret_cast<char*>(icc), iccSize);
  std::free(icc);
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    const std::string data(reinterpret_cast<const char*>(m->data), m->data_length);
    if (m->marker == JPEG_COM) markers.comment += data;
    // The length is given because the identifier ends in two NUL bytes; built from the bare
    // literal, the string would stop after "Exif".
    if (m->marker == JPEG_APP0 + 1 && data.compare(0, 6, std::string("Exif\0\0", 6)) == 0)
      markers.exif = true;
    // The 29 bytes include the identifier's closing NUL, and the packet starts right after them.
    // Shorter data fails the comparison, so substr is never asked to start past the end.
    if (m->marker == JPEG_APP0 + 1 &&
        data.compare(0, 29, std::string("http://ns.adobe.com/xap/1.0/\0", 29)) == 0)
      markers.xmp = data.substr(29) == kXmp;
  }
  // Frees the saved markers too, which is why their contents were copied into strings above.
  jpeg_destroy_decompress(&info);
  return markers;
}

// libpng's iCCP profile of the file, empty when it has none.
std::string ReadIccp(const std::string& path) {
  std::string profile;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return profile;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back here with a nonzero value, skipping the block and going on to the
  // clean-up, so a broken file reads as having no profile.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_charp name;
    int compression;
    png_bytep data;
    png_uint_32 size;
    // The data returned belongs to info and is copied before info is destroyed.
    if (png_get_iCCP(png, info, &name, &compression, &data, &size) != 0)
      profile.assign(reinterpret_cast<char*>(data), size);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return profile;
}

// What GDAL reads from the file itself.
struct GdalView {
  std::string icc, xmp, comment;
  std::map<std::string, std::string> exif;
};

GdalView ReadWithGdal(const std::string& path) {
  GdalView view;
  // With PAM off GDAL ignores the .aux.xml beside the image, so what is found must be in the file
  // itself. The option is reset right after the open so that later opens see the side file again.
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
  GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER);
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
  if (dataset == nullptr) return view;
  if (const char* icc = dataset->GetMetadataItem("SOURCE_ICC_PROFILE", "COLOR_PROFILE")) {
    std::string bytes(icc);
    // Decoding in place leaves the shorter binary at the front of the text buffer, 3 bytes for
    // every 4 characters, and the rest is cut off.
    bytes.resize(static_cast<size_t>(CPLBase64DecodeInPlace(reinterpret_cast<GByte*>(&bytes[0]))));
    view.icc = bytes;
  }
  if (char** xmp = dataset->GetMetadata("xml:XMP")) view.xmp = xmp[0] != nullptr ? xmp[0] : "";
  for (char** item = dataset->GetMetadata(); item != nullptr && *item != nullptr; ++item) {
    char* key = nullptr;
    // The key is allocated by the call and freed below, while the value points into the item.
    const char* value = CPLParseNameValue(*item, &key);
    // Only EXIF_ items are kept, so other metadata GDAL adds cannot upset the comparison with
    // kExif.
    if (key != nullptr && std::strncmp(key, "EXIF_", 5) == 0) view.exif[key] = value;
    if (key != nullptr && std::strcmp(key, "COMMENT") == 0) view.comment = value;
    CPLFree(key);
  }
  GDALClose(dataset);
  return view;
}

class CarriedMetadata : public clitest::CliTest {
 protected:
  // rich.tif: plain.tif's pixels with profile, the EXIF items and the XMP packet.
  void MakeSources(const std::string& profile) {
    MakeTiff("plain.tif", 157, 93, 3, GDT_Byte);
    GDALDataset* plain = GDALDataset::Open(Path("plain.tif").c_str(), GDAL_OF_RASTER);
    ASSERT_NE(plain, nullptr);
    // The metadata is set on an in-memory copy, which leaves plain.tif without any as the
    // reference.
    GDALDataset* memory = GetGDALDriverManager()->GetDriverByName("MEM")->CreateCopy(
        "", plain, FALSE, nullptr, nullptr, nullptr);
    GDALClose(plain);
    for (const auto& item : kExif) memory->SetMetadataItem(item.first.c_str(), item.second.c_str());
    // The packet is a whole domain of its own: a null-terminated list with one entry and no key.
    char* xmp[] = {const_cast<char*>(kXmp), nullptr};
    memory->SetMetadata(xmp, "xml:XMP");
    char* encoded =
        CPLBase64Encode(static_cast<int>(profile.size()), reinterpret_cast<const GByte*>(profile.data()));
    // GDAL takes the binary profile as base64 text.
    memory->SetMetadataItem("SOURCE_ICC_PROFILE", encoded, "COLOR_PROFILE");
    CPLFree(encoded);
    GDALDataset* rich = GetGDALDriverManager()->GetDriverByName("GTiff")->CreateCopy(
        Path("rich.tif").c_str(), memory, FALSE, nullptr, nullptr, nullptr);
    ASSERT_NE(rich, nullptr);
    // Closing writes the file out, which has to happen before it is read back below.
    GDALClose(rich);
    GDALClose(memory);
    // Confirms that the TIFF itself holds profile and packet, so a later mismatch points at the
    // export and not at the set-up.
    const GdalView source = ReadWithGdal(Path("rich.tif"));
    ASSERT_EQ(source.icc, profile);
    ASSERT_EQ(source.xmp, kXmp);
  }

  std::vector<uint8_t> Bytes(const std::string& name) const { return testsupport::ReadFileBytes(Path(name)); }
};

TEST_F(CarriedMetadata, JpegCarriesWhatTheSourceHoldsInOnePass) {
  // Three APP2 chunks: larger than one segment.
  const std::string profile = IccProfile(150000);
  // A segment has room for 65519 profile bytes after its length field and the 14-byte chunk
  // header, so 150000 splits into 65519 + 65519 + 18962.
  MakeSources(profile);
  ASSERT_EQ(Run("-q plain.tif plain.jpg").status, 0);
  ASSERT_EQ(Run("-q -co OPTIMIZE=YES plain.tif plain-optimized.jpg").status, 0);
  // The three flags say what the output is expected to carry under these options.
  struct Case {
    const char* options;
    bool icc, exif, xmp;
    const char* comment;
    const char* reference;  // the file of the same pixels without metadata
  };
  // The case with everything switched off must stay last, because the byte comparison after the
  // loop reads the out.jpg it leaves. In the COMMENT case the backslash keeps the two words a
  // single argument.
  const Case cases[] = {
      {"", true, true, true, "", "plain.jpg"},
      {"-co OPTIMIZE=YES -co COMMENT=two\\ words", true, true, true, "two words", "plain-optimized.jpg"},
      {"-co PROGRESSIVE=YES", true, true, true, "", "plain.jpg"},
      {"-co WRITE_ICC=NO -co COMMENT=x", false, true, true, "x", "plain.jpg"},
      {"-co EXIF=NO -co XMP=no", true, false, false, "", "plain.jpg"},
      {"-co WRITE_ICC=NO -co EXIF=NO -co XMP=NO", false, false, false, "", "plain.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const clitest::ToolRun run = Run(std::string("-q ") + c.options + " rich.tif out.jpg");
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing may be printed, so each of these options has to be accepted for JPEG without a
    // warning.
    EXPECT_EQ(run.err, "");
    const std::vector<uint8_t> file = Bytes("out.jpg");
    const Markers markers = ReadMarkers(file);
    EXPECT_EQ(markers.icc == profile, c.icc);
    EXPECT_EQ(markers.exif, c.exif);
    EXPECT_EQ(markers.xmp, c.xmp);
    EXPECT_EQ(markers.comment, c.comment);

    // Checks the same expectations through a second reader, which also decodes the EXIF values
    // that ReadMarkers only detects.
    const GdalView view = ReadWithGdal(Path("out.jpg"));
    EXPECT_EQ(view.icc == profile, c.icc);
    EXPECT_EQ(view.xmp == kXmp, c.xmp);
    EXPECT_EQ(view.comment, c.comment);
    if (c.exif) {
      // The whole maps are compared, so an extra EXIF item fails as well as a missing one.
      EXPECT_EQ(view.exif, kExif);
    } else {
      EXPECT_TRUE(view.exif.empty());
    }
    const testsupport::DecodedImage decoded = testsupport::DecodeJpeg(file),
                                    reference = testsupport::DecodeJpeg(Bytes(c.reference));
    ASSERT_EQ(decoded.error, "");
    EXPECT_TRUE(decoded.pixels == reference.pixels) << "decoded pixels differ";
    // The EXIF items stay in the .aux.xml as well.
    GDALDataset* withAux = GDALDataset::Open(Path("out.jpg").c_str(), GDAL_OF_RASTER);
    ASSERT_NE(withAux, nullptr);
    // In the EXIF=NO cases the image was just shown to hold no EXIF, so there this value can only
    // come from the side file.
    EXPECT_STREQ(withAux->GetMetadataItem("EXIF_Make"), "Canon");
    GDALClose(withAux);
  }
  // With nothing to carry the file is the module's, byte for byte.
  EXPECT_TRUE(Bytes("out.jpg") == Bytes("plain.jpg"));
}

TEST_F(CarriedMetadata, PngCarriesTheProfileAsIccp) {
  const std::string profile = IccProfile(70000);
  MakeSources(profile);
  ASSERT_EQ(Run("-q plain.tif plain.png").status, 0);
  // The empty option string stands for the default, in which the profile is carried.
  for (const std::string options : {"", "-co WRITE_ICC=NO"}) {
    SCOPED_TRACE(options);
    const clitest::ToolRun run = Run("-q " + options + " rich.tif out.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const bool carried = options.empty();
    // Comparing two booleans covers both runs: the profile must match when carried and must not
    // when switched off.
    EXPECT_EQ(ReadIccp(Path("out.png")) == profile, carried);
    EXPECT_EQ(ReadWithGdal(Path("out.png")).icc == profile, carried);
    const testsupport::DecodedImage decoded = testsupport::DecodePng(Bytes("out.png"));
    ASSERT_EQ(decoded.error, "");
    EXPECT_TRUE(decoded.pixels == testsupport::DecodePng(Bytes("plain.png")).pixels);
    // Without the profile the file must equal the plain export in every byte, not only in its
    // pixels.
    if (!carried) {
      EXPECT_TRUE(Bytes("out.png") == Bytes("plain.png"));
    }
  }
}

TEST_F(CarriedMetadata, TranslateOptionsKeepTheProfile) {
  const std::string profile = IccProfile(3000);
  MakeSources(profile);
  // The window lies within the 157 by 93 source, so the output is a true crop and the profile has
  // to survive that step.
  ASSERT_EQ(Run("-q -srcwin 0 0 50 40 rich.tif out.jpg").status, 0);
  EXPECT_EQ(ReadMarkers(Bytes("out.jpg")).icc, profile);
  ASSERT_EQ(Run("-q -noxmp -srcwin 0 0 50 40 rich.tif noxmp.jpg").status, 0);
  // Only the packet is looked for here, as the run before already covered the profile.
  EXPECT_FALSE(ReadMarkers(Bytes("noxmp.jpg")).xmp);
}

TEST_F(CarriedMetadata, CommentOfPngIsDroppedWithAWarning) {
  MakeTiff("plain.tif", 20, 10, 1, GDT_Byte);
  const clitest::ToolRun run = Run("-q -co COMMENT=hi plain.tif out.png");
  // The unsupported option does not fail the save, and the warning appears even though -q is
  // given.
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "WARNING: -co COMMENT applies to JPEG only; the PNG is written without it\n");
}

}  // namespace
