# gdal_translate -of ExportJPEG / ExportPNG writes what rasterexport writes, and
# GDAL reads the coordinate system, geotransform and statistics back.
import base64
import subprocess

import numpy as np
import pytest
from osgeo import gdal

from conftest import assert_same_files, reference

gdal.UseExceptions()

CASES = [
    # driver, sample, output name, options shared by both programs
    ("ExportJPEG", "rgb.tif", "out.jpg", ["-co", "QUALITY=75"]),
    ("ExportJPEG", "grey.tif", "out.jpg", ["-a_nodata", "0"]),
    ("ExportJPEG", "rgb.tif", "out.jpg", ["-co", "PRJFILE=NO"]),
    ("ExportJPEG", "rgb.tif", "out.jpg", ["-co", "STATISTICS=NO"]),
    ("ExportPNG", "rgb.tif", "out.png", ["-co", "WORLDFILE=NO"]),
    ("ExportPNG", "grey.tif", "out.png", ["-srcwin", "10", "20", "100", "50"]),
]


@pytest.mark.parametrize("driver,sample,name,options", CASES)
def test_same_files_as_rasterexport(samples, tmp_path, driver, sample, name, options):
    (tmp_path / "cli").mkdir()
    (tmp_path / "gdal").mkdir()
    want = reference(samples / sample, tmp_path / "cli" / name, *options)
    run = subprocess.run(["gdal_translate", "-q", "-of", driver, *options, str(samples / sample),
                          str(tmp_path / "gdal" / name)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    assert_same_files(tmp_path / "gdal", want)


@pytest.mark.parametrize("driver,name,reader", [("ExportJPEG", "out.jpg", "JPEG"), ("ExportPNG", "out.png", "PNG")])
def test_gdal_reads_georeferencing_and_statistics_back(samples, tmp_path, driver, name, reader):
    source = gdal.Open(str(samples / "rgb.tif"))
    gdal.Translate(str(tmp_path / name), source, format=driver)
    written = gdal.Open(str(tmp_path / name))
    assert written.GetDriver().ShortName == reader
    assert written.GetSpatialRef().IsSame(source.GetSpatialRef())
    assert written.GetGeoTransform() == pytest.approx(source.GetGeoTransform(), abs=0, rel=1e-15)
    for number in range(1, source.RasterCount + 1):  # a PNG adds its alpha band
        band = written.GetRasterBand(number)
        pixels = band.ReadAsArray().astype(np.float64)
        stored = [float(band.GetMetadataItem(f"STATISTICS_{key}")) for key in ("MINIMUM", "MAXIMUM", "MEAN")]
        assert stored == pytest.approx([pixels.min(), pixels.max(), pixels.mean()], rel=1e-9)


def test_listed_with_their_options():
    formats = subprocess.run(["gdal_translate", "--formats"], capture_output=True, text=True, check=True).stdout
    assert "ExportJPEG -raster- (w+)" in formats and "ExportPNG -raster- (w+)" in formats
    options = gdal.GetDriverByName("ExportJPEG").GetMetadataItem(gdal.DMD_CREATIONOPTIONLIST)
    for option in ("name=\"QUALITY\"", "min=\"1\"", "max=\"100\"", "name=\"WORLDFILE\"", "name=\"PRJFILE\""):
        assert option in options
    assert gdal.GetDriverByName("ExportPNG").GetMetadataItem(gdal.DCAP_VIRTUALIO) is None


def test_plugin_carries_the_profile_exif_xmp_and_comment(samples, tmp_path):
    profile = bytes(range(256)) * 400  # two APP2 chunks
    source = gdal.Translate("", str(samples / "rgb.tif"), format="MEM")
    source.SetMetadataItem("SOURCE_ICC_PROFILE", base64.b64encode(profile).decode(), "COLOR_PROFILE")
    source.SetMetadataItem("EXIF_Make", "Canon")
    source.SetMetadata(["<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"], "xml:XMP")
    gdal.Translate(str(tmp_path / "out.jpg"), source, format="ExportJPEG", creationOptions=["COMMENT=hello"])
    gdal.SetConfigOption("GDAL_PAM_ENABLED", "NO")
    try:
        written = gdal.Open(str(tmp_path / "out.jpg"))
        assert base64.b64decode(written.GetMetadataItem("SOURCE_ICC_PROFILE", "COLOR_PROFILE")) == profile
        assert written.GetMetadataItem("EXIF_Make") == "Canon"
        assert written.GetMetadataItem("COMMENT") == "hello"
        assert written.GetMetadata("xml:XMP") == ["<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"]
    finally:
        gdal.SetConfigOption("GDAL_PAM_ENABLED", None)
