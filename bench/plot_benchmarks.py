#!/usr/bin/env python3
"""Figures of the benchmarks, for docs/figures/ (matplotlib; Debian's python3-matplotlib).

  plot_benchmarks.py cli OUTPUT.svg INPUT...        bench_cli or bench_jpeg output, or a CSV of
                                                    case,median,min,max,aa: the time ratio of each
                                                    case with min-max whiskers and the A/A band
  plot_benchmarks.py measure-memory TOOL CSV        peak RSS of TOOL (rasterexport) over widths
  plot_benchmarks.py memory OUTPUT.svg CSV          peak RSS against image width
  plot_benchmarks.py measure-sizes TOOL IMAGE CSV   JPEG sizes of TOOL and gdal_translate by quality
  plot_benchmarks.py sizes OUTPUT.svg CSV           file size against gdal_translate's
"""
import csv
import re
import resource
import subprocess
import sys
import tempfile
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# bench_cli: "(a) name, against peer" then "ratio median M (min A, max B)" and "A/A control: median C"
CLI_CASE = re.compile(r"^\((\w)\) (.+?), against (.+)$")
# bench_jpeg: "case NAME" then "median ratio ours/TurboJPEG M, min A, max B" and "A/A control: median C"
JPEG_CASE = re.compile(r"^case (.+)$")
RATIO = re.compile(r"ratio (?:median |ours/\S+ )?([\d.]+),? \(?min ([\d.]+), max ([\d.]+)")
CONTROL = re.compile(r"A/A control: median ([\d.]+)")


def read_cases(path):
    """[(label, median, min, max, A/A median)] from a benchmark's output or a CSV."""
    text = Path(path).read_text()
    if text.startswith("case,median"):
        return [(r["case"], float(r["median"]), float(r["min"]), float(r["max"]), float(r["aa"]))
                for r in csv.DictReader(text.splitlines())]
    cases, label, ratio = [], None, None
    for line in text.splitlines():
        line = line.strip()
        if match := CLI_CASE.match(line):
            label = f"({match[1]}) vs {match[3]}"
        elif match := JPEG_CASE.match(line):
            label = match[1]
        elif (match := RATIO.search(line)) and label:
            ratio = tuple(map(float, match.groups()))
        elif (match := CONTROL.search(line)) and ratio:
            cases.append((label, *ratio, float(match[1])))
            label, ratio = None, None
    return cases


def plot_ratios(output, inputs):
    cases = [case for path in inputs for case in read_cases(path)]
    figure, axes = plt.subplots(figsize=(8, 0.45 * len(cases) + 1.4))
    rows = range(len(cases))
    medians = [c[1] for c in cases]
    axes.axvspan(0.98, 1.02, color="0.85", label="A/A band 1.00 ± 0.02")
    axes.errorbar(medians, rows, xerr=[[c[1] - c[2] for c in cases], [c[3] - c[1] for c in cases]],
                  fmt="o", color="tab:blue", capsize=3, label="ours / peer, median and min–max")
    axes.scatter([c[4] for c in cases], rows, marker="|", s=120, color="tab:red", label="A/A control median")
    axes.set_yticks(list(rows), [c[0] for c in cases])
    axes.invert_yaxis()
    axes.set_xlabel("time ratio (below 1: faster than the peer)")
    axes.set_xlim(0, max(1.3, max(c[3] for c in cases) + 0.05) + 0.55)
    axes.legend(loc="center right", fontsize="small")
    figure.tight_layout()
    figure.savefig(output)


def peak_rss_of(command):
    """The peak resident memory of command, in MiB (the children's maximum so far, so run each in a fresh shell)."""
    out = subprocess.run([sys.executable, "-c", "import resource, subprocess, sys; "
                          "subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL); "
                          "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)", *command],
                         capture_output=True, text=True, check=True)
    return int(out.stdout) / 1024


def measure_memory(tool, output):
    from osgeo import gdal
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for width in (1000, 2500, 5000, 10000, 20000, 40000):
            source = f"{folder}/w{width}.tif"
            dataset = gdal.GetDriverByName("GTiff").Create(source, width, 2000, 3, gdal.GDT_Byte)
            dataset.GetRasterBand(1).Fill(90)
            dataset = None
            peak = peak_rss_of([tool, "-q", source, f"{folder}/w{width}.jpg"])
            rows.append((width, peak))
    with open(output, "w", newline="") as file:
        csv.writer(file).writerows([("width", "peak_mib"), *rows])


def plot_memory(output, table):
    rows = list(csv.DictReader(open(table)))
    figure, axes = plt.subplots(figsize=(6, 3.6))
    axes.plot([int(r["width"]) for r in rows], [float(r["peak_mib"]) for r in rows], "o-")
    axes.set_xlabel("image width (pixels; 2000 rows, RGB)")
    axes.set_ylabel("rasterexport peak RSS (MiB)")
    axes.set_ylim(bottom=0)
    axes.grid(alpha=0.3)
    figure.tight_layout()
    figure.savefig(output)


def measure_sizes(tool, image, output):
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for quality in (50, 75, 87, 95):
            sizes = {}
            for name, command in {
                "ours": [tool, "-q", "-co", f"QUALITY={quality}", image, f"{folder}/ours.jpg"],
                "ours_optimize": [tool, "-q", "-co", f"QUALITY={quality}", "-co", "OPTIMIZE=YES", image,
                                  f"{folder}/ours_optimize.jpg"],
                "gdal_translate": ["gdal_translate", "-q", "-of", "JPEG", "-co", f"QUALITY={quality}", image,
                                   f"{folder}/gdal_translate.jpg"],
            }.items():
                subprocess.run(command, check=True)
                sizes[name] = Path(f"{folder}/{name}.jpg").stat().st_size
            rows.append((quality, sizes["ours"], sizes["ours_optimize"], sizes["gdal_translate"]))
    with open(output, "w", newline="") as file:
        csv.writer(file).writerows([("quality", "ours", "ours_optimize", "gdal_translate"), *rows])


def plot_sizes(output, table):
    rows = list(csv.DictReader(open(table)))
    qualities = [int(r["quality"]) for r in rows]
    figure, axes = plt.subplots(figsize=(6, 3.6))
    for key, label in (("ours", "default (standard tables)"), ("ours_optimize", "-co OPTIMIZE=YES")):
        axes.plot(qualities, [100 * (int(r[key]) / int(r["gdal_translate"]) - 1) for r in rows], "o-", label=label)
    axes.axhline(0, color="0.5", linewidth=1)
    axes.set_xlabel("JPEG quality")
    axes.set_ylabel("size against gdal_translate's (%)")
    axes.legend(fontsize="small")
    axes.grid(alpha=0.3)
    figure.tight_layout()
    figure.savefig(output)


def main(argv):
    commands = {"cli": lambda a: plot_ratios(a[0], a[1:]), "measure-memory": lambda a: measure_memory(*a),
                "memory": lambda a: plot_memory(*a), "measure-sizes": lambda a: measure_sizes(*a),
                "sizes": lambda a: plot_sizes(*a)}
    if len(argv) < 3 or argv[1] not in commands:
        sys.exit(__doc__)
    commands[argv[1]](argv[2:])


if __name__ == "__main__":
    main(sys.argv)
