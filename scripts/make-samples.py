#!/usr/bin/env python3
"""Makes the demo rasters in samples/: a georeferenced RGB GeoTIFF and a grey one
with a nodata value (so the PNG export has an alpha channel to show).

Pixels are computed here (gradients, a few edges, mild texture) and written as
PNM, then georeferenced and compressed by gdal_translate.
"""
import math
import os
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 320, 240


def rgb(x, y):
    r = int(128 + 100 * math.sin(x / 23.0) * math.cos(y / 31.0))
    g = int(255 * y / (HEIGHT - 1))
    b = int(255 * x / (WIDTH - 1))
    if (x - 200) ** 2 + (y - 90) ** 2 < 40 ** 2:
        r, g, b = 230, 40, 30
    if 40 < x < 120 and 150 < y < 200:
        r, g, b = 20, 20, 160
    t = ((x * 7 + y * 13) % 17) - 8
    return tuple(max(0, min(255, v + t)) for v in (r, g, b))


def grey(x, y):
    if x < 24 and y < 24:
        return 0  # nodata corner
    v = 60 + 0.5 * x + 0.3 * y + 20 * math.sin((x + y) / 9.0)
    return max(1, min(255, int(v)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "samples")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "rgb.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT))
            f.write(bytes(v for y in range(HEIGHT) for x in range(WIDTH) for v in rgb(x, y)))
        pgm = os.path.join(tmp, "grey.pgm")
        with open(pgm, "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (WIDTH, HEIGHT))
            f.write(bytes(grey(x, y) for y in range(HEIGHT) for x in range(WIDTH)))
        # UTM zone 33N, 10 m pixels.
        common = ["-q", "-of", "GTiff", "-co", "COMPRESS=DEFLATE", "-a_srs", "EPSG:32633",
                  "-a_ullr", "500000", "5200000", str(500000 + 10 * WIDTH), str(5200000 - 10 * HEIGHT)]
        subprocess.check_call(["gdal_translate"] + common + [ppm, os.path.join(out, "rgb.tif")])
        subprocess.check_call(["gdal_translate"] + common + ["-a_nodata", "0", pgm, os.path.join(out, "grey.tif")])


if __name__ == "__main__":
    main()
