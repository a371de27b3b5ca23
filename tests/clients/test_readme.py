# The README's commands, run as written: every rasterexport and gdal_translate
# line of its code blocks and of its gdal_translate table, and its Python
# examples, in a folder holding the inputs they name.
import os
import re
import shutil
import subprocess

import numpy as np
import pytest
from osgeo import gdal, osr

from conftest import BUILD_DIR, SOURCE_DIR

README = (SOURCE_DIR / "README.md").read_text()
COMMAND = re.compile(r"^(rasterexport|gdal_translate|for) ")


def shell_commands():
    """Lines of the plain code blocks and cells of the table that run a command, comments removed."""
    commands = []
    for block in re.findall(r"^```\n(.*?)^```", README, re.S | re.M):
        commands += [line.split("  #")[0].strip() for line in block.splitlines() if COMMAND.match(line)]
    for row in re.findall(r"^\| `(.+)` \| `(.+?)` \|$", README, re.M):
        commands += [cell for cell in row if COMMAND.match(cell)]
    return commands


def python_examples():
    return re.findall(r"^```python\n(.*?)^```", README, re.S | re.M)


def write(path, bands, dtype, values, palette=False):
    driver = gdal.GetDriverByName("GTiff")
    dataset = driver.Create(str(path), 96, 64, bands, dtype)
    dataset.SetGeoTransform([500000, 10, 0, 5200000, 0, -10])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32633)
    dataset.SetProjection(srs.ExportToWkt())
    for band in range(1, bands + 1):
        dataset.GetRasterBand(band).WriteArray(values(band))
    if palette:
        table = gdal.ColorTable()
        for entry in range(256):
            table.SetColorEntry(entry, (entry, 255 - entry, 128, 255))
        dataset.GetRasterBand(1).SetRasterColorTable(table)
    dataset = None


@pytest.fixture
def workdir(tmp_path, samples):
    shutil.copy(samples / "rgb.tif", tmp_path / "in.tif")
    rows, columns = np.mgrid[0:64, 0:96]
    write(tmp_path / "landsat.tif", 4, gdal.GDT_Byte, lambda band: (rows * band + columns) % 256)
    write(tmp_path / "dem.tif", 1, gdal.GDT_UInt16, lambda band: rows * 60 + columns)
    write(tmp_path / "paletted.tif", 1, gdal.GDT_Byte, lambda band: (rows + columns) % 256, palette=True)
    (tmp_path / "tiles").mkdir()
    (tmp_path / "out").mkdir()
    for name in ("a.tif", "b.tif"):
        shutil.copy(samples / "grey.tif", tmp_path / "tiles" / name)
    return tmp_path


def test_the_readme_names_its_commands():
    assert len(shell_commands()) >= 20 and len(python_examples()) >= 1


@pytest.mark.parametrize("command", shell_commands())
def test_each_command_runs_as_written(workdir, command):
    environment = dict(os.environ, PATH=f"{BUILD_DIR / 'bin'}:{os.environ['PATH']}")
    run = subprocess.run(["bash", "-c", command], cwd=workdir, env=environment, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "ERROR" not in run.stderr, run.stderr


@pytest.mark.parametrize("example", python_examples())
def test_each_python_example_runs_as_written(workdir, example, monkeypatch):
    monkeypatch.chdir(workdir)
    exec(compile(example, "README.md", "exec"), {})
    assert not [name for name in os.listdir(workdir) if name.startswith(".~save")]
