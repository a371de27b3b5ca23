# osgeo.gdal: progress, cancelling, the module's refusals, and Create.
import os
import re
import signal
import subprocess
import sys

import numpy as np
import pytest
from osgeo import gdal, osr

from conftest import assert_same_files, leftovers, rasterexport, reference

gdal.UseExceptions()


def test_progress_rises_to_one(samples, tmp_path):
    (tmp_path / "cli").mkdir()
    (tmp_path / "gdal").mkdir()
    want = reference(samples / "rgb.tif", tmp_path / "cli" / "out.jpg", "-co", "QUALITY=90")
    seen = []
    gdal.Translate(str(tmp_path / "gdal" / "out.jpg"), str(samples / "rgb.tif"), format="ExportJPEG",
                   creationOptions=["QUALITY=90"], callback=lambda done, message, data: seen.append(done) or 1)
    assert seen[0] == 0.0 and seen[-1] == 1.0 and len(seen) > 3
    assert seen == sorted(seen)
    assert_same_files(tmp_path / "gdal", want)


def files_in(folder):
    return {name: (folder / name).read_bytes() for name in os.listdir(folder)}


def older_set(samples, folder, name="out.jpg"):
    """An earlier export's files in a new folder (image, world file, .prj, .aux.xml, .msk) and their bytes."""
    folder.mkdir()
    reference(samples / "grey.tif", folder / name, "-a_nodata", "0")
    return files_in(folder)


@pytest.mark.parametrize("driver,name,options,between", [
    ("ExportPNG", "out.png", [], (0.0, 0.98)),  # the rows the PNG writer pulls
    ("ExportJPEG", "out.jpg", ["OPTIMIZE=YES"], (0.8, 1.0)),  # the rewrite, after the encode's 80 %
    ("ExportJPEG", "out.jpg", ["PROGRESSIVE=YES"], (0.8, 1.0)),
])
def test_progress_moves_while_the_png_is_written_and_the_jpeg_rewritten(samples, tmp_path, driver, name, options,
                                                                        between):
    seen = []
    gdal.Translate(str(tmp_path / name), str(samples / "rgb.tif"), format=driver, creationOptions=options,
                   callback=lambda done, message, data: seen.append(done) or 1)
    assert seen[0] == 0.0 and seen[-1] == 1.0 and seen == sorted(seen)
    assert len([done for done in seen if between[0] < done < between[1]]) >= 3


@pytest.mark.parametrize("name,options,stop_at", [
    ("out.jpg", [], 0.0), ("out.jpg", [], 0.5), ("out.jpg", [], 1.0),
    ("out.jpg", ["OPTIMIZE=YES"], 0.9),  # in the rewrite
    ("out.png", [], 0.5),  # while the PNG writer pulls rows
])
def test_cancelling_leaves_nothing_and_keeps_the_older_set(samples, tmp_path, name, options, stop_at):
    before = older_set(samples, tmp_path / "out", name)
    driver = gdal.GetDriverByName("ExportPNG" if name.endswith(".png") else "ExportJPEG")
    with pytest.raises(RuntimeError, match="User terminated"):
        # GDAL itself deletes an existing output before CreateCopy unless told not to.
        driver.CreateCopy(str(tmp_path / "out" / name), gdal.Open(str(samples / "rgb.tif")),
                          options=["QUIET_DELETE_ON_CREATE_COPY=NO", *options],
                          callback=lambda done, message, data: 0 if done >= stop_at else 1)
    assert files_in(tmp_path / "out") == before


def test_translate_deletes_the_older_set_before_the_driver_runs(samples, tmp_path):
    older_set(samples, tmp_path / "out")
    with pytest.raises(RuntimeError, match="User terminated"):
        gdal.Translate(str(tmp_path / "out" / "out.jpg"), str(samples / "rgb.tif"), format="ExportJPEG",
                       callback=lambda done, message, data: 0)
    # GDAL's JPEG driver lists every file of the set but the .prj, which GDALTranslate leaves.
    assert sorted(os.listdir(tmp_path / "out")) == ["out.prj"]


def cli_refusal(source, output, *options):
    """rasterexport's refusal as GDAL's drivers give it: the message, then its hint line."""
    cli = rasterexport(*options, source, output)
    assert cli.returncode in (1, 2)  # 2: a usage error, "rasterexport: ... (see --help)"
    return cli.stderr.rstrip("\n").removeprefix("ERROR: ").removeprefix("rasterexport: ").removesuffix(" (see --help)")


def make_source(path, data_type=gdal.GDT_Byte, colour_table=False, bands=1):
    source = gdal.GetDriverByName("GTiff").Create(str(path), 40, 30, bands, data_type)
    source.GetRasterBand(1).WriteArray(np.arange(1200, dtype=np.uint16).reshape(30, 40) % 200)
    if colour_table:
        table = gdal.ColorTable()
        for value in range(200):
            table.SetColorEntry(value, (value, 255 - value, 0, 255))
        source.GetRasterBand(1).SetRasterColorTable(table)
    source = None
    return path


@pytest.mark.parametrize("kind,driver,name", [
    ("uint16", "ExportJPEG", "out.jpg"),
    ("uint16", "ExportPNG", "out.png"),
    ("palette", "ExportJPEG", "out.jpg"),
])
def test_refusal_is_the_modules_message_and_writes_nothing(tmp_path, kind, driver, name):
    source = make_source(tmp_path / "in.tif", gdal.GDT_UInt16 if kind == "uint16" else gdal.GDT_Byte,
                         colour_table=kind == "palette")
    message = cli_refusal(source, tmp_path / name)
    for call in ("Translate", "CreateCopy"):
        gdal.ErrorReset()
        with pytest.raises(RuntimeError) as raised:
            if call == "Translate":
                gdal.Translate(str(tmp_path / name), str(source), format=driver)
            else:
                gdal.GetDriverByName(driver).CreateCopy(str(tmp_path / name), gdal.Open(str(source)))
        assert str(raised.value) == message
        assert sorted(os.listdir(tmp_path)) == ["in.tif"]


def test_create_writes_what_the_cli_writes_from_the_same_pixels(tmp_path):
    """GDAL's Create: georeferencing, metadata, nodata, band names, written band by band."""
    pixels = (np.indices((3, 50, 70)).sum(axis=0) * 7 % 256).astype(np.uint8)
    pixels[:, :5, :5] = 0  # nodata in every band: masked
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32633)
    made = {}
    for driver, name in (("GTiff", "in.tif"), ("ExportJPEG", "out.jpg")):
        (tmp_path / driver).mkdir()
        dataset = gdal.GetDriverByName(driver).Create(str(tmp_path / driver / name), 70, 50, 3, gdal.GDT_Byte,
                                                      options=["QUALITY=60"] if driver != "GTiff" else [])
        dataset.SetGeoTransform([500000, 2, 0, 4000000, 0, -2])
        dataset.SetSpatialRef(srs)
        dataset.SetMetadataItem("TITLE", "stripes")
        for number in range(1, 4):
            band = dataset.GetRasterBand(number)
            band.SetNoDataValue(0)
            band.SetDescription(f"band {number}")
            band.WriteArray(pixels[number - 1])
        dataset = None
        made[driver] = tmp_path / driver
    assert leftovers(made["ExportJPEG"]) == []
    (tmp_path / "cli").mkdir()
    want = reference(made["GTiff"] / "in.tif", tmp_path / "cli" / "out.jpg", "-co", "QUALITY=60")
    assert_same_files(made["ExportJPEG"], want)
    assert os.path.exists(made["ExportJPEG"] / "out.jpg.msk")


def test_create_failure_at_close_is_reported_and_leaves_what_was_there(samples, tmp_path):
    before = older_set(samples, tmp_path / "out")
    gdal.DontUseExceptions()  # GDAL 3.6's Python raises no exception of a close
    try:
        # Wider than a JPEG can be: only the save finds it.
        dataset = gdal.GetDriverByName("ExportJPEG").Create(str(tmp_path / "out" / "out.jpg"), 70000, 1, 1,
                                                            gdal.GDT_Byte)
        # GDAL removed the older set through its JPEG driver first, all but the .prj.
        assert [name for name in os.listdir(tmp_path / "out") if not name.startswith(".~save")] == ["out.prj"]
        dataset.GetRasterBand(1).Fill(7)
        gdal.ErrorReset()
        gdal.PushErrorHandler("CPLQuietErrorHandler")
        dataset = None
        gdal.PopErrorHandler()
        assert gdal.GetLastErrorType() == gdal.CE_Failure
        assert gdal.GetLastErrorMsg().startswith(
            "JPEG/JFIF format imposes an uncompressed limit of 65535 to the number of rows and columns.\nhint: ")
    finally:
        gdal.UseExceptions()
    assert files_in(tmp_path / "out") == {"out.prj": before["out.prj"]}


@pytest.mark.parametrize("driver,name,bands,data_type,options", [
    ("ExportPNG", "out.png", 1, gdal.GDT_Float32, []),
    ("ExportJPEG", "out.jpg", 1, gdal.GDT_UInt16, []),
    ("ExportPNG", "out.png", 5, gdal.GDT_Byte, []),
    ("ExportJPEG", "out.jpg", 3, gdal.GDT_Byte, ["QUALITY=abc"]),
    ("ExportJPEG", "out.jpg", 3, gdal.GDT_Byte, ["PROGRESSIVE=maybe"]),
])
def test_create_refuses_at_once_what_no_save_takes(tmp_path, driver, name, bands, data_type, options):
    source = make_source(tmp_path / "in.tif", data_type, bands=bands)
    message = cli_refusal(source, tmp_path / name, *[text for option in options for text in ("-co", option)])
    with pytest.raises(RuntimeError) as raised:
        gdal.GetDriverByName(driver).Create(str(tmp_path / name), 40, 30, bands, data_type, options=options)
    assert str(raised.value) == message
    assert sorted(os.listdir(tmp_path)) == ["in.tif"]


@pytest.mark.parametrize("command", [
    ["gdal_calc.py", "--quiet", "--format=ExportPNG", "-A", "in.tif", "--calc", "A*1.5", "--outfile", "out.png"],
    ["gdalwarp", "-q", "-of", "ExportJPEG", "-co", "QUALITY=abc", "in.tif", "out.jpg"],
])
def test_tools_creating_through_create_fail_with_nothing_written(tmp_path, command):
    make_source(tmp_path / "in.tif", gdal.GDT_Float32 if "gdal_calc.py" in command else gdal.GDT_Byte)
    run = subprocess.run(command, cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode != 0
    assert sorted(os.listdir(tmp_path)) == ["in.tif"]


def test_a_signal_while_a_created_dataset_is_open_leaves_nothing(tmp_path):
    script = f"""
import os, signal
from osgeo import gdal
dataset = gdal.GetDriverByName("ExportJPEG").Create({str(tmp_path / "out.jpg")!r}, 500, 400, 3, gdal.GDT_Byte)
dataset.GetRasterBand(1).Fill(9)
dataset.FlushCache()
assert any(name.startswith(".~save") for name in os.listdir({str(tmp_path)!r}))
os.kill(os.getpid(), signal.SIGTERM)
"""
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert run.returncode == -signal.SIGTERM, run.stderr
    assert os.listdir(tmp_path) == []


def test_messages_of_a_failed_create_never_name_its_working_file(tmp_path):
    script = f"""
import numpy as np
from osgeo import gdal
messages = []
gdal.PushErrorHandler(lambda level, number, text: messages.append(text))
dataset = gdal.GetDriverByName("ExportJPEG").Create({str(tmp_path / "out.jpg")!r}, 3000, 3000, 3, gdal.GDT_Byte)
for band in (1, 2, 3):
    dataset.GetRasterBand(band).WriteArray(np.random.default_rng(band).integers(0, 255, (3000, 3000), np.uint8))
dataset = None
print("\\n".join(messages))
"""
    # A file-size limit below the working file's size: GDAL's own messages report it.
    limit = "import resource; resource.setrlimit(resource.RLIMIT_FSIZE, (2 << 20, 2 << 20))"
    run = subprocess.run([sys.executable, "-c", limit + "\n" + script], capture_output=True, text=True)
    assert "the working file of " + str(tmp_path / "out.jpg") in run.stdout, run.stdout + run.stderr
    assert ".~save" not in run.stdout + run.stderr and "/proc/self/fd" not in run.stdout + run.stderr
    assert os.listdir(tmp_path) == []


def test_create_takes_a_mask_band_as_a_geotiff_does(tmp_path):
    pixels = (np.indices((40, 60)).sum(axis=0) * 3 % 256).astype(np.uint8)
    validity = np.full((40, 60), 255, dtype=np.uint8)
    validity[10:20, 30:50] = 0
    for driver, name in (("GTiff", "in.tif"), ("ExportJPEG", "out.jpg")):
        (tmp_path / driver).mkdir()
        dataset = gdal.GetDriverByName(driver).Create(str(tmp_path / driver / name), 60, 40, 1, gdal.GDT_Byte)
        dataset.SetGeoTransform([0, 1, 0, 40, 0, -1])
        dataset.GetRasterBand(1).WriteArray(pixels)
        dataset.CreateMaskBand(gdal.GMF_PER_DATASET)
        dataset.GetRasterBand(1).GetMaskBand().WriteArray(validity)
        dataset = None
    assert sorted(os.listdir(tmp_path / "ExportJPEG")) == ["out.jgw", "out.jpg", "out.jpg.aux.xml", "out.jpg.msk"]
    (tmp_path / "cli").mkdir()
    assert_same_files(tmp_path / "ExportJPEG", reference(tmp_path / "GTiff" / "in.tif", tmp_path / "cli" / "out.jpg"))


@pytest.mark.parametrize("call", ["CreateCopy", "Create"])
@pytest.mark.parametrize("output, reason", [
    ("/vsimem/out.png", "GDAL virtual files are not written; name a file or a directory, or /vsistdout/"),
    ("/dev/exportformats-test.png", "no file is created under /dev or /proc; name a device, a FIFO"),
])
def test_outputs_that_are_no_files_are_refused_with_the_clis_reason(samples, call, output, reason):
    driver = gdal.GetDriverByName("ExportPNG")
    with pytest.raises(RuntimeError, match="^Cannot write " + re.escape(output + ": " + reason)):
        if call == "CreateCopy":
            driver.CreateCopy(output, gdal.Open(str(samples / "rgb.tif")))
        else:
            driver.Create(output, 10, 10, 3, gdal.GDT_Byte)
    assert gdal.ReadDir("/vsimem/") is None
    assert not os.path.exists("/dev/exportformats-test.png")


def test_a_new_save_removes_the_older_images_overviews(samples, tmp_path):
    for folder in ("older", "fresh"):
        (tmp_path / folder).mkdir()
    reference(samples / "rgb.tif", tmp_path / "older" / "o.jpg")
    subprocess.run(["gdaladdo", "-q", str(tmp_path / "older" / "o.jpg"), "2", "4"], check=True)
    for name in ("o.jpg.msk.ovr", "o.jpg.aux"):
        (tmp_path / "older" / name).write_text("older overviews")
    reference(samples / "grey.tif", tmp_path / "older" / "o.jpg", "-a_nodata", "0")
    assert_same_files(tmp_path / "older", reference(samples / "grey.tif", tmp_path / "fresh" / "o.jpg", "-a_nodata", "0"))


def test_overviews_of_a_created_dataset_end_beside_the_output(samples, tmp_path):
    (tmp_path / "created").mkdir()
    (tmp_path / "cli").mkdir()
    source = gdal.Open(str(samples / "rgb.tif"))
    dataset = gdal.GetDriverByName("ExportJPEG").Create(str(tmp_path / "created" / "out.jpg"), source.RasterXSize,
                                                        source.RasterYSize, 3, gdal.GDT_Byte)
    dataset.SetGeoTransform(source.GetGeoTransform())
    dataset.SetSpatialRef(source.GetSpatialRef())
    dataset.WriteRaster(0, 0, source.RasterXSize, source.RasterYSize, source.ReadRaster())
    dataset.BuildOverviews("AVERAGE", [2, 4])
    dataset = None
    want = reference(samples / "rgb.tif", tmp_path / "cli" / "out.jpg")
    subprocess.run(["gdaladdo", "-q", "-r", "average", str(want / "out.jpg"), "2", "4"], check=True)
    assert_same_files(tmp_path / "created", want)
