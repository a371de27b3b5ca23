# The installed layout: cmake --install under a temporary prefix, and the
# Debian package unpacked, give a rasterexport and a plug-in that run from
# there on their own libraries.
import os
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import BUILD_DIR, SOURCE_DIR, assert_same_files, reference

PACKAGE_BUILD = Path(os.environ.get("EXPORTFORMATS_PACKAGE_BUILD", SOURCE_DIR / "build-package"))


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(prefix)], check=True,
                   capture_output=True)
    return prefix


def our_libraries_loaded(stderr):
    """The files of our shared objects that the dynamic loader initialised (LD_DEBUG=libs)."""
    names = ("gdal_ExportFormats.so", "libexportformats.so", "libminihost.so")
    return [line.split("calling init:")[1].strip() for line in stderr.splitlines()
            if "calling init:" in line and line.rstrip().endswith(names)]


def check_tree(root, plugin_dir, samples, tmp_path):
    """gdal_translate loads the plug-in and its libraries from root and writes the CLI's files."""
    environment = dict(os.environ, GDAL_DRIVER_PATH=str(plugin_dir), LD_DEBUG="libs")
    for name in ("installed", "cli"):
        (tmp_path / name).mkdir()
    run = subprocess.run(["gdal_translate", "-q", "-of", "ExportJPEG", str(samples / "rgb.tif"),
                          str(tmp_path / "installed" / "out.jpg")], env=environment, capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stderr
    loaded = our_libraries_loaded(run.stderr)
    assert len(loaded) == 3 and all(path.startswith(str(root)) for path in loaded), loaded
    assert_same_files(tmp_path / "installed", reference(samples / "rgb.tif", tmp_path / "cli" / "out.jpg"))
    version = subprocess.run([str(next(root.glob("**/bin/rasterexport"))), "--version"], env=environment,
                             capture_output=True, text=True)
    assert version.returncode == 0 and version.stdout.startswith("rasterexport ")
    loaded = our_libraries_loaded(version.stderr)
    assert len(loaded) == 2 and all(path.startswith(str(root)) for path in loaded), loaded


def test_cmake_install_under_a_prefix(prefix, samples, tmp_path):
    # Under a prefix that is not GDAL's, the plug-in goes to <prefix>/lib/gdalplugins.
    check_tree(prefix, prefix / "lib" / "gdalplugins", samples, tmp_path)


def test_debian_package_puts_the_plugin_where_gdal_looks(samples, tmp_path):
    packages = sorted(PACKAGE_BUILD.glob("exportformats_*.deb"))
    if not packages:
        pytest.skip(f"no package in {PACKAGE_BUILD}: make package builds it")
    root = tmp_path / "root"
    subprocess.run(["dpkg-deb", "-x", str(packages[-1]), str(root)], check=True)
    # GDAL's compiled-in plug-in directory: gdalplugins beside libgdal.
    libgdal = subprocess.run(["gdal-config", "--libs"], capture_output=True, text=True, check=True).stdout
    library_dir = next(word[2:] for word in libgdal.split() if word.startswith("-L"))
    plugin_dir = root / library_dir.lstrip("/") / "gdalplugins"
    assert (plugin_dir / "gdal_ExportFormats.so").exists(), sorted(str(p) for p in root.rglob("*.so"))
    # The directory as installed holds GDAL's drivers.ini (its order of plug-ins) beside ours.
    drivers_ini = Path("/" + library_dir.lstrip("/")) / "gdalplugins" / "drivers.ini"
    if drivers_ini.exists():
        shutil.copy(drivers_ini, plugin_dir)
    check_tree(root, plugin_dir, samples, tmp_path)
    depends = subprocess.run(["dpkg-deb", "-f", str(packages[-1]), "Depends"], capture_output=True, text=True,
                             check=True).stdout
    assert "libgdal" in depends
