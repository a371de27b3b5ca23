# Shared set-up of the client tests: the build under test, GDAL pointed at its
# plug-in before any client loads GDAL, copies of the sample rasters, and the
# comparisons every test makes against rasterexport's own output.
import filecmp
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ.get("EXPORTFORMATS_BUILD", SOURCE_DIR / "build")).resolve()
PLUGIN_DIR = BUILD_DIR / "gdalplugins"
RASTEREXPORT = BUILD_DIR / "bin" / "rasterexport"

# Every client in this process and in the processes it starts loads the plug-in from the build tree.
os.environ["GDAL_DRIVER_PATH"] = str(PLUGIN_DIR)
os.environ["CPL_DEBUG"] = "OFF"


def pytest_configure(config):
    if not (PLUGIN_DIR / "gdal_ExportFormats.so").exists() or not RASTEREXPORT.exists():
        raise pytest.UsageError(f"build rasterexport and gdal_ExportFormats in {BUILD_DIR} first")


@pytest.fixture
def samples(tmp_path):
    """Copies of the sample rasters (GDAL may write statistics beside what it reads)."""
    folder = tmp_path / "samples"
    folder.mkdir()
    for name in ("rgb.tif", "grey.tif"):
        shutil.copy(SOURCE_DIR / "samples" / name, folder / name)
    return folder


def rasterexport(*args):
    """Runs the CLI; returns the completed process (check=False: callers look at the status)."""
    return subprocess.run([str(RASTEREXPORT), "-q", *map(str, args)], capture_output=True, text=True)


def reference(source, output, *options):
    """rasterexport's files for the same options, in a folder of their own; the folder."""
    run = rasterexport(*options, source, output)
    assert run.returncode == 0, run.stderr
    return Path(output).parent


def assert_same_files(have, want):
    """The two folders hold the same names with the same bytes, and no working file."""
    have_names, want_names = sorted(os.listdir(have)), sorted(os.listdir(want))
    assert have_names == want_names, f"have {have_names}, want {want_names}"
    for name in have_names:
        assert filecmp.cmp(Path(have) / name, Path(want) / name, shallow=False), f"{name} differs"


def leftovers(folder):
    """Hidden working files of a save left in a folder."""
    return [name for name in os.listdir(folder) if name.startswith(".~save")]
