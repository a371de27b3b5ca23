# rasterio: writing a numpy array through ExportJPEG / ExportPNG, and rasterio.shutil.copy.
import numpy as np
import pytest

rasterio = pytest.importorskip("rasterio")
import rasterio.shutil  # noqa: E402
from rasterio.crs import CRS  # noqa: E402
from rasterio.transform import from_origin  # noqa: E402

from conftest import assert_same_files, leftovers, reference  # noqa: E402

PROFILE = dict(width=90, height=60, dtype="uint8", crs=CRS.from_epsg(32633),
               transform=from_origin(500000, 4000000, 5, 5), nodata=0)


def pixels(count):
    data = (np.indices((count, 60, 90)).sum(axis=0) * 5 % 256).astype(np.uint8)
    data[:, 50:, 80:] = 0
    return data


@pytest.mark.parametrize("driver,name,count,options", [
    ("ExportJPEG", "out.jpg", 3, {"QUALITY": "70"}),
    ("ExportJPEG", "out.jpg", 1, {"PRJFILE": "NO"}),
    ("ExportPNG", "out.png", 3, {}),
    ("ExportPNG", "out.png", 2, {}),  # grey + alpha: the alpha is the mask
    ("ExportJPEG", "out.jpg", 4, {}),  # RGB + alpha
])
def test_open_for_writing_gives_the_cli_files(tmp_path, driver, name, count, options):
    for folder in ("tif", "written", "cli"):
        (tmp_path / folder).mkdir()
    data = pixels(count)
    alpha = {"alpha": "YES"} if count in (2, 4) else {}
    with rasterio.open(tmp_path / "tif" / "in.tif", "w", driver="GTiff", count=count, **PROFILE, **alpha) as dataset:
        dataset.write(data)
    with rasterio.open(tmp_path / "written" / name, "w", driver=driver, count=count, **PROFILE,
                       **options) as dataset:
        dataset.write(data)
    assert leftovers(tmp_path / "written") == []
    co = [text for key, value in options.items() for text in ("-co", f"{key}={value}")]
    want = reference(tmp_path / "tif" / "in.tif", tmp_path / "cli" / name, *co)
    assert_same_files(tmp_path / "written", want)


def test_shutil_copy_gives_the_cli_files(samples, tmp_path):
    (tmp_path / "copy").mkdir()
    (tmp_path / "cli").mkdir()
    rasterio.shutil.copy(samples / "rgb.tif", tmp_path / "copy" / "out.png", driver="ExportPNG")
    assert_same_files(tmp_path / "copy", reference(samples / "rgb.tif", tmp_path / "cli" / "out.png"))
