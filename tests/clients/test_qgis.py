# QGIS headless: QgsRasterFileWriter saves through ExportJPEG (GDAL's own JPEG
# driver has no Create), and QGIS reads our outputs with their CRS, extent and mask.
import os
import subprocess

import pytest

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
qgis_core = pytest.importorskip("qgis.core")

from conftest import reference  # noqa: E402


@pytest.fixture(scope="module")
def qgis():
    application = qgis_core.QgsApplication([], False)
    application.setPrefixPath("/usr", True)
    application.initQgis()
    yield qgis_core
    application.exitQgis()


def test_raster_file_writer_saves_a_georeferenced_jpeg(qgis, samples, tmp_path):
    layer = qgis.QgsRasterLayer(str(samples / "rgb.tif"), "rgb")
    assert layer.isValid()
    provider = layer.dataProvider()
    pipe = qgis.QgsRasterPipe()
    assert pipe.set(provider.clone())
    writer = qgis.QgsRasterFileWriter(str(tmp_path / "out.jpg"))
    writer.setOutputFormat("ExportJPEG")
    writer.setCreateOptions(["QUALITY=80"])
    error = writer.writeRaster(pipe, provider.xSize(), provider.ySize(), provider.extent(), provider.crs(),
                               qgis.QgsCoordinateTransformContext())
    assert error == qgis.QgsRasterFileWriter.NoError
    # The writer removes the .aux.xml beside what it wrote once the dataset is closed (QGIS's own
    # step); the image and its georeferencing side files are the CLI's.
    assert sorted(os.listdir(tmp_path)) == ["out.jgw", "out.jpg", "out.prj", "samples"]
    (tmp_path / "cli").mkdir()
    reference(samples / "rgb.tif", tmp_path / "cli" / "out.jpg", "-co", "QUALITY=80")
    for name in ("out.jpg", "out.jgw", "out.prj"):
        assert (tmp_path / name).read_bytes() == (tmp_path / "cli" / name).read_bytes(), name
    written = qgis.QgsRasterLayer(str(tmp_path / "out.jpg"), "written")
    assert written.extent() == layer.extent()


def test_qgis_opens_our_outputs_with_crs_extent_and_mask(qgis, samples, tmp_path):
    subprocess.run(["gdal_translate", "-q", "-of", "ExportJPEG", "-a_nodata", "0", str(samples / "grey.tif"),
                    str(tmp_path / "out.jpg")], check=True)
    source = qgis.QgsRasterLayer(str(samples / "grey.tif"), "source")
    written = qgis.QgsRasterLayer(str(tmp_path / "out.jpg"), "written")
    assert written.isValid() and os.path.exists(tmp_path / "out.jpg.msk")
    assert written.crs().authid() == source.crs().authid() == "EPSG:32633"
    assert written.extent() == source.extent()
    # QGIS shows GDAL's per-dataset mask (our .msk) as an alpha band.
    provider = written.dataProvider()
    assert provider.bandCount() == 2 and provider.colorInterpretationName(2) == "Alpha"
    alpha = provider.block(2, provider.extent(), provider.xSize(), provider.ySize())
    grey = source.dataProvider().block(1, provider.extent(), provider.xSize(), provider.ySize())
    pixels = [(row, column) for row in range(provider.ySize()) for column in range(provider.xSize())]
    assert any(grey.value(*pixel) == 0 for pixel in pixels), "the sample has no zero pixels to mask"
    assert all(alpha.value(*pixel) == (0 if grey.value(*pixel) == 0 else 255) for pixel in pixels)


def test_save_as_offers_our_drivers_and_processing_keeps_gdals(qgis):
    formats = {entry.driverName: entry.filterString for entry in qgis.QgsRasterFileWriter.supportedFiltersAndFormats()}
    assert "*.jpg" in formats["ExportJPEG"] and "*.png" in formats["ExportPNG"]
    assert "JPEG" not in formats and "PNG" not in formats
    # Processing picks a driver by extension: GDAL's own, as without the plug-in.
    for extension, driver in (("jpg", "JPEG"), ("jpeg", "JPEG"), ("png", "PNG")):
        assert qgis.QgsRasterFileWriter.driverForExtension(extension) == driver
