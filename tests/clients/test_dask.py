# Dask distributed: a LocalCluster of two worker processes converts a folder
# through gdal.Translate(format='ExportJPEG'), as a real cluster would.
import os
import sys
from pathlib import Path

import pytest

distributed = pytest.importorskip("distributed")

from osgeo import gdal  # noqa: E402

from conftest import assert_same_files, rasterexport  # noqa: E402


def test_local_cluster_converts_a_folder_as_the_cli_does(samples, tmp_path):
    gdal.UseExceptions()
    for number, window in enumerate([(0, 0, 320, 240), (10, 10, 200, 100), (100, 50, 64, 64)]):
        for sample in ("rgb.tif", "grey.tif"):
            gdal.Translate(str(samples / f"{number}-{sample}"), str(samples / sample), srcWin=window)
    inputs = sorted(str(path) for path in samples.glob("*-*.tif"))
    (tmp_path / "dask").mkdir()
    (tmp_path / "cli").mkdir()
    run = rasterexport("-of", "JPEG", "-co", "QUALITY=85", *inputs, tmp_path / "cli")
    assert run.returncode == 0, run.stderr
    # The workers import the task from this folder and load the plug-in from GDAL_DRIVER_PATH.
    os.environ["PYTHONPATH"] = os.pathsep.join([str(Path(__file__).parent), os.environ.get("PYTHONPATH", "")])
    sys.path.insert(0, str(Path(__file__).parent))
    import dask_job

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            outputs = [str(tmp_path / "dask" / (Path(name).stem + ".jpg")) for name in inputs]
            futures = client.map(dask_job.save_as_jpeg, inputs, outputs, [["QUALITY=85"]] * len(inputs))
            assert sorted(client.gather(futures)) == sorted(outputs)
            assert len({worker["id"] for worker in client.scheduler_info()["workers"].values()}) == 2
    assert_same_files(tmp_path / "dask", tmp_path / "cli")
