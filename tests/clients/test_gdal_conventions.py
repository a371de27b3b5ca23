# GDAL's conventions through the drivers and rasterexport: option values as GDAL reads them, the
# .aux.xml only when it holds something and never with GDAL_PAM_ENABLED=NO, one warning per unknown
# option, the files of a created dataset, and a source without a file name.
import os
import subprocess

import numpy as np
import pytest
from osgeo import gdal

from conftest import RASTEREXPORT, assert_same_files, rasterexport, reference

gdal.UseExceptions()


def translate(*args, env=None):
    return subprocess.run(["gdal_translate", "-q", *map(str, args)], capture_output=True, text=True,
                          env=dict(os.environ, **(env or {})))


def cli(*args, env=None):
    return subprocess.run([str(RASTEREXPORT), "-q", *map(str, args)], capture_output=True, text=True,
                          env=dict(os.environ, **(env or {})))


def expected(samples, folder, name, *options):
    """rasterexport's files for the options, in a new folder."""
    folder.mkdir()
    return reference(samples / "rgb.tif", folder / name, *options)


@pytest.mark.parametrize("driver,name,given,meant", [
    ("ExportJPEG", "out.jpg", "PROGRESSIVE=Y", "PROGRESSIVE=YES"),
    ("ExportJPEG", "out.jpg", "OPTIMIZE=on", "OPTIMIZE=YES"),
    ("ExportJPEG", "out.jpg", "OPTIMIZE=1", "OPTIMIZE=YES"),
    ("ExportJPEG", "out.jpg", "QUALITY= 90", "QUALITY=90"),
    ("ExportJPEG", "out.jpg", "QUALITY=90 ", "QUALITY=90"),
    ("ExportPNG", "out.png", "STATISTICS=off", "STATISTICS=NO"),
    ("ExportPNG", "out.png", "WORLDFILE=False ", "WORLDFILE=NO"),
    ("ExportPNG", "out.png", "PRJFILE=0", "PRJFILE=NO"),
])
def test_values_are_read_as_gdal_reads_them(samples, tmp_path, driver, name, given, meant):
    want = expected(samples, tmp_path / "meant", name, "-co", meant)
    for program, run in (("gdal", lambda output: translate("-of", driver, "-co", given, samples / "rgb.tif", output)),
                         ("cli", lambda output: cli("-co", given, samples / "rgb.tif", output))):
        (tmp_path / program).mkdir()
        done = run(tmp_path / program / name)
        assert done.returncode == 0, done.stderr
        assert_same_files(tmp_path / program, want)


def test_a_boolean_gdal_would_misread_is_refused_alike(samples, tmp_path):
    # CPLTestBool reads N as YES: refused, with the same words by both.
    refused = rasterexport("-co", "PROGRESSIVE=N", samples / "rgb.tif", tmp_path / "out.jpg")
    assert refused.returncode == 2
    with pytest.raises(RuntimeError) as raised:
        gdal.Translate(str(tmp_path / "out.jpg"), str(samples / "rgb.tif"), format="ExportJPEG",
                       creationOptions=["PROGRESSIVE=N"])
    assert str(raised.value) == "-co PROGRESSIVE=N: the value must be YES or NO"
    assert str(raised.value) in refused.stderr
    assert sorted(os.listdir(tmp_path)) == ["samples"]


@pytest.mark.parametrize("how", ["environment", "config"])
def test_pam_disabled_writes_no_aux_xml(samples, tmp_path, how):
    want = expected(samples, tmp_path / "want", "out.jpg")
    os.remove(want / "out.jpg.aux.xml")
    config = ["--config", "GDAL_PAM_ENABLED", "NO"] if how == "config" else []
    env = {"GDAL_PAM_ENABLED": "NO"} if how == "environment" else None
    for program, run in (("gdal", lambda output: translate(*config, "-of", "ExportJPEG", samples / "rgb.tif", output,
                                                          env=env)),
                         ("cli", lambda output: cli(*config, samples / "rgb.tif", output, env=env))):
        (tmp_path / program).mkdir()
        done = run(tmp_path / program / "out.jpg")
        assert done.returncode == 0, done.stderr
        assert_same_files(tmp_path / program, want)


def test_no_aux_xml_when_it_would_hold_nothing(tmp_path):
    plain = gdal.GetDriverByName("GTiff").Create(str(tmp_path / "plain.tif"), 30, 20, 1, gdal.GDT_Byte)
    plain.GetRasterBand(1).Fill(9)
    plain = None
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "out.png.aux.xml").write_text("<PAMDataset><Metadata/></PAMDataset>")  # an older export's
    run = translate("-of", "ExportPNG", "-co", "STATISTICS=NO", tmp_path / "plain.tif", tmp_path / "out" / "out.png")
    assert run.returncode == 0, run.stderr
    assert sorted(os.listdir(tmp_path / "out")) == ["out.png"]


def test_an_unknown_option_draws_one_warning(samples, tmp_path):
    run = translate("-of", "ExportJPEG", "-co", "FOO=1", samples / "rgb.tif", tmp_path / "out.jpg")
    assert run.returncode == 0
    assert [line for line in run.stderr.splitlines() if "FOO" in line] == [
        "Warning 6: driver ExportJPEG does not support creation option FOO"]


def test_a_created_dataset_lists_its_output(tmp_path):
    dataset = gdal.GetDriverByName("ExportPNG").Create(str(tmp_path / "out.png"), 10, 10, 1, gdal.GDT_Byte)
    assert dataset.GetFileList() == [str(tmp_path / "out.png")]
    dataset = None
    assert os.path.exists(tmp_path / "out.png")


def test_a_source_without_a_file_name_is_the_source(tmp_path):
    source = gdal.GetDriverByName("MEM").Create("", 8, 8, 1, gdal.GDT_Byte)
    source.GetRasterBand(1).WriteArray(np.arange(64, dtype=np.uint8).reshape(8, 8) % 4)
    source.GetRasterBand(1).SetRasterColorTable(gdal.ColorTable())
    seen = []
    gdal.PushErrorHandler(lambda kind, number, message: seen.append(message))
    try:
        gdal.GetDriverByName("ExportPNG").CreateCopy(str(tmp_path / "out.png"), source)
    finally:
        gdal.PopErrorHandler()
    assert [message.split(",")[0] for message in seen] == ["the source's band 1 has a colour table"]
