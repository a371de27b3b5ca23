# With the plug-in installed, every tool that picks a driver from the output's extension keeps picking
# GDAL's JPEG and PNG drivers: the same files as with no plug-in, and no warning naming ours.
import os
import subprocess

import numpy as np
import pytest
from osgeo import gdal

from conftest import PLUGIN_DIR, assert_same_files

gdal.UseExceptions()

PNG = "Warning 1: Several drivers matching png extension. Using PNG"
JPEG = "Warning 1: Several drivers matching jpg extension. Using JPEG"

CHOOSING_BY_EXTENSION = [
    # the command run in a folder of its own; the warning GDAL adds with the plug-in installed
    (["gdal_translate", "-q", "../dem16.tif", "out.png"], PNG),  # UInt16: GDAL's PNG takes it
    (["gdal_translate", "-q", "../classes.tif", "out.png"], PNG),  # keeps its palette
    (["gdal_translate", "-q", "../rgb.tif", "out.jpg"], JPEG),
    (["gdal_translate", "-q", "../rgb.tif", "out.jpeg"], None),  # ours do not list .jpeg
    (["gdalwarp", "-q", "-ts", "100", "80", "../rgb.tif", "out.jpg"], JPEG),
    (["gdaldem", "hillshade", "-q", "../dem16.tif", "out.png"], PNG),
    # GDAL's PNG has no Create: the same failure (gdal_calc prints its note on stdout)
    (["gdal_calc.py", "--quiet", "-A", "../dem16.tif", "--calc", "A/2", "--outfile", "out.png"], None),
]


@pytest.fixture
def inputs(samples):
    rows = np.indices((60, 80)).sum(axis=0)
    dem = gdal.GetDriverByName("GTiff").Create(str(samples / "dem16.tif"), 80, 60, 1, gdal.GDT_UInt16)
    dem.SetGeoTransform([500000, 10, 0, 4000000, 0, -10])
    dem.GetRasterBand(1).WriteArray((rows * 300).astype(np.uint16))
    classes = gdal.GetDriverByName("GTiff").Create(str(samples / "classes.tif"), 80, 60, 1, gdal.GDT_Byte)
    classes.GetRasterBand(1).WriteArray((rows % 4).astype(np.uint8))
    table = gdal.ColorTable()
    for value in range(4):
        table.SetColorEntry(value, (60 * value, 255 - 60 * value, 0, 255))
    classes.GetRasterBand(1).SetRasterColorTable(table)
    dem = classes = None
    return samples


def run_in(folder, command, driver_path):
    folder.mkdir()
    environment = dict(os.environ, GDAL_DRIVER_PATH=driver_path)
    run = subprocess.run(command, cwd=folder, env=environment, capture_output=True, text=True)
    return run.returncode, run.stderr.splitlines()


@pytest.mark.parametrize("command,note", CHOOSING_BY_EXTENSION)
def test_tools_keep_gdals_drivers_by_extension(inputs, command, note):
    without_status, without = run_in(inputs / "without", command, "disable")
    status, installed = run_in(inputs / "installed", command, str(PLUGIN_DIR))
    assert status == without_status
    assert_same_files(inputs / "installed", inputs / "without")
    assert [line for line in installed if line != note] == without
    assert (note in installed) == (note is not None)
