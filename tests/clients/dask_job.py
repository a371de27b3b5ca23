# The task each Dask worker runs: one raster saved as JPEG through GDAL.
from osgeo import gdal


def save_as_jpeg(source, output, options):
    gdal.UseExceptions()
    gdal.Translate(output, source, format="ExportJPEG", creationOptions=options)
    return output
