// The whole command side by side: the rasterexport process against
// gdal_translate doing the same work (writing the file and computing its
// statistics), on GeoTIFFs generated into a temporary directory.
//
//   bench_cli [pairs [directory [cases]]]   (default 11 interleaved pairs per
//       comparison; a directory given is kept and its inputs reused; cases: the
//       letters of the cases to run, default abcde)
//
// Cases, with the median wall-time target of ours / gdal_translate -stats:
//   (a) 6028 x 3391 RGB, pixel-interleaved, one-row strips, JPEG q87   <= 0.60
//   (b) 10000 x 10000 RGB, 256 x 256 tiles, deflate, JPEG q87          <= 0.40
//   (c) PNG of (a), against an RGBA VRT of the same source            <= 0.95
// and peak resident memory (wait4) at most half of gdal_translate's; then
//   (d) 20000 x 20000 RGB (tiled, deflate, one colour), JPEG: peak RSS < 150 MiB;
//   (e) what durability costs: (a), and a batch of 48 small crops, saved into
//       a directory on disk (/var/tmp), with the save's fsyncs against the
//       same command with fsync and fdatasync preloaded away
//       (libbench_nosync.so), each with its A/A control.
// Each case
// also prints the ratio against plain gdal_translate (no statistics) and an
// A/A control (ours against ours). The children inherit this process's CPU
// affinity: run it under taskset to choose the cores. The inputs are made in a
// child process, so that this one stays small: a child's peak RSS starts from
// its parent's. The last line, "ratio R", is the largest median ratio against
// gdal_translate -stats.

#include <fcntl.h>
#include <gdal_priv.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/PairTiming.h"
#include "common/PhotoImage.h"

extern char** environ;

namespace {

const double kControlTolerance = 0.02;
const int kLargeSide = 20000;
const double kLargeLimitMiB = 150;

std::string Directory(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

std::string OwnDirectory() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? Directory(std::string(path, static_cast<size_t>(length))) : ".";
}

// Runs a command (quiet) in environment, returns false when it fails; peak is
// raised to its peak RSS in MiB.
bool Run(const std::vector<std::string>& command, double& peak, char* const* environment = environ) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  peak = std::max(peak, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteGeoTiff(const std::string& path, int width, int height, const std::vector<const char*>& options) {
  const benchcommon::PhotoImage image =
      benchcommon::MakePhotoImage(width, height, 3, benchcommon::Detail::Medium);
  std::vector<char*> creation;
  for (const char* o : options) creation.push_back(const_cast<char*>(o));
  creation.push_back(nullptr);
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  GDALDataset* dataset = driver->Create(path.c_str(), width, height, 3, GDT_Byte, creation.data());
  if (dataset == nullptr) return false;
  // A small UTM georeferencing, as an orthophoto has.
  double geoTransform[6] = {500000, 0.5, 0, 6000000, 0, -0.5};
  dataset->SetGeoTransform(geoTransform);
  OGRSpatialReference srs;
  srs.importFromEPSG(32633);
  dataset->SetSpatialRef(&srs);
  bool ok = true;
  for (int band = 0; band < 3 && ok; ++band) {
    ok = dataset->GetRasterBand(band + 1)->RasterIO(GF_Write, 0, 0, width, height,
                                                    const_cast<uint8_t*>(image.bands[band].data()), width,
                                                    height, GDT_Byte, 0, 0, nullptr) == CE_None;
  }
  GDALClose(dataset);
  return ok;
}

// 20000 x 20000 RGB of one colour per band, deflated tiles: large, small on disk.
bool WriteLargeFlatTiff(const std::string& path) {
  const char* const options[] = {"TILED=YES", "COMPRESS=DEFLATE", nullptr};
  GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
      path.c_str(), kLargeSide, kLargeSide, 3, GDT_Byte, const_cast<char**>(options));
  if (dataset == nullptr) return false;
  bool ok = true;
  for (int band = 1; band <= 3 && ok; ++band) ok = dataset->GetRasterBand(band)->Fill(40.0 * band) == CE_None;
  GDALClose(dataset);
  return ok;
}

struct Case {
  const char* name;
  const char* input;  // in the temporary directory
  const char* gdalInput;
  const char* output;  // extension of the outputs
  double target;
};

struct Outcome {
  double ratio = 0;
  bool ok = false;
};

Outcome RunCase(const Case& c, const std::string& dir, const std::string& rasterexport, int pairs) {
  const std::string in = dir + "/" + c.input, gdalIn = dir + "/" + c.gdalInput;
  const std::string ours = dir + "/ours." + c.output, theirs = dir + "/gdal." + c.output;
  const bool jpeg = std::string(c.output) == "jpg";
  std::vector<std::string> oursCommand = {rasterexport, "-q"};
  if (jpeg) oursCommand.insert(oursCommand.end(), {"--quality", "87"});
  oursCommand.insert(oursCommand.end(), {in, ours});
  std::vector<std::string> plain = {"gdal_translate", "-q", "-of", jpeg ? "JPEG" : "PNG"};
  if (jpeg) plain.insert(plain.end(), {"-co", "QUALITY=87", "-co", "WORLDFILE=YES"});
  plain.insert(plain.end(), {gdalIn, theirs});
  std::vector<std::string> withStats = plain;
  withStats.insert(withStats.begin() + 2, "-stats");

  double peakOurs = 0, peakTheirs = 0, peakPlain = 0;
  bool failed = false;
  auto clean = [&](const std::string& path) {
    for (const char* suffix : {"", ".aux.xml", ".msk"}) std::remove((path + suffix).c_str());
  };
  auto runOurs = [&] {
    clean(ours);
    failed |= !Run(oursCommand, peakOurs);
  };
  auto runStats = [&] {
    clean(theirs);
    failed |= !Run(withStats, peakTheirs);
  };
  auto runPlain = [&] {
    clean(theirs);
    failed |= !Run(plain, peakPlain);
  };
  std::printf("%s\n", c.name);
  const benchcommon::PairStatistics stats = benchcommon::TimePairs(runOurs, runStats, pairs);
  const benchcommon::PairStatistics bare = benchcommon::TimePairs(runOurs, runPlain, pairs);
  const benchcommon::PairStatistics control = benchcommon::TimePairs(runOurs, runOurs, pairs);
  const bool controlOk = std::fabs(control.medianRatio - 1.0) <= kControlTolerance;
  std::printf("  ours %.3f s, gdal_translate -stats %.3f s, plain %.3f s\n", stats.medianSecondsA,
              stats.medianSecondsB, bare.medianSecondsB);
  std::printf("  ratio vs -stats: median %.3f (min %.3f, max %.3f), target <= %.2f: %s\n", stats.medianRatio,
              stats.minRatio, stats.maxRatio, c.target, stats.medianRatio <= c.target ? "met" : "MISSED");
  std::printf("  ratio vs plain:  median %.3f (min %.3f, max %.3f)\n", bare.medianRatio, bare.minRatio,
              bare.maxRatio);
  std::printf("  A/A control: median %.3f, min %.3f, max %.3f: %s\n", control.medianRatio, control.minRatio,
              control.maxRatio, controlOk ? "ok" : "OUTSIDE 1.00 +- 0.02, this case does not count");
  std::printf("  peak RSS: ours %.1f MiB, gdal_translate -stats %.1f MiB, plain %.1f MiB: %s\n", peakOurs,
              peakTheirs, peakPlain, peakOurs <= peakTheirs / 2 ? "at most half" : "MORE THAN HALF");
  if (failed) std::printf("  a command FAILED\n");
  std::fflush(stdout);
  return {stats.medianRatio, !failed};
}

// One comparison of (e): command with the save's fsyncs against it without.
bool CompareSync(const char* what, const std::vector<std::string>& command, char* const* noSync, int pairs) {
  double peak = 0;
  bool failed = false;
  auto synced = [&] { failed |= !Run(command, peak); };
  auto unsynced = [&] { failed |= !Run(command, peak, noSync); };
  const benchcommon::PairStatistics cost = benchcommon::TimePairs(synced, unsynced, pairs);
  const benchcommon::PairStatistics control = benchcommon::TimePairs(synced, synced, pairs);
  std::printf("  %s: with fsync %.3f s, without %.3f s, ratio median %.3f (min %.3f, max %.3f)\n", what,
              cost.medianSecondsA, cost.medianSecondsB, cost.medianRatio, cost.minRatio, cost.maxRatio);
  std::printf("    A/A control: median %.3f, min %.3f, max %.3f: %s\n", control.medianRatio, control.minRatio,
              control.maxRatio,
              std::fabs(control.medianRatio - 1.0) <= kControlTolerance ? "ok" : "OUTSIDE 1.00 +- 0.02");
  if (failed) std::printf("    a command FAILED\n");
  return !failed;
}

// (e): what the save's fsyncs cost, on a file system where they reach a disk:
// (a), and a batch of 48 crops of 500 x 500 from it on 4 threads.
bool RunDurability(const std::string& dir, const std::string& rasterexport, int pairs) {
  char pattern[] = "/var/tmp/bench_cli_sync.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  const std::string disk = pattern;
  std::vector<std::string> variables = {"LD_PRELOAD=" + OwnDirectory() + "/libbench_nosync.so"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind("LD_PRELOAD=", 0) != 0) variables.push_back(*variable);
  }
  std::vector<char*> noSync;
  for (std::string& variable : variables) noSync.push_back(&variable[0]);
  noSync.push_back(nullptr);
  double unused = 0;
  // The batch's summary line on standard error is not wanted here.
  std::vector<std::string> batch = {
      "sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null", rasterexport, "-q", "-j", "4", "-of", "JPEG"};
  bool ok = Run({"gdal_translate", "-q", "-srcwin", "0", "0", "500", "500", dir + "/strips.tif",
                 disk + "/crop.tif"},
                unused) &&
            mkdir((disk + "/batch").c_str(), 0755) == 0;
  for (int i = 0; i < 48 && ok; ++i) {
    const std::string crop = disk + "/crop" + std::to_string(i) + ".tif";
    ok = link((disk + "/crop.tif").c_str(), crop.c_str()) == 0;
    batch.push_back(crop);
  }
  batch.push_back(disk + "/batch");
  std::printf("(e) durability, into %s\n", disk.c_str());
  ok = ok && CompareSync("(a) one file", {rasterexport, "-q", dir + "/strips.tif", disk + "/ours.jpg"},
                         noSync.data(), pairs);
  ok = ok && CompareSync("48 files of 500 x 500, -j 4", batch, noSync.data(), pairs);
  std::system(("rm -rf " + disk).c_str());
  return ok;
}

// Writes the GeoTIFF inputs in a child process; true when they exist.
bool MakeInputs(const std::string& dir) {
  if (access((dir + "/large.tif").c_str(), R_OK) == 0) return true;
  const pid_t pid = fork();
  if (pid == 0) {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_NUM_THREADS", "ALL_CPUS");
    const bool made = WriteGeoTiff(dir + "/strips.tif", 6028, 3391, {"INTERLEAVE=PIXEL", "BLOCKYSIZE=1"}) &&
                      WriteGeoTiff(dir + "/tiles.tif", 10000, 10000, {"TILED=YES", "COMPRESS=DEFLATE"}) &&
                      WriteLargeFlatTiff(dir + "/large.tif");
    _exit(made ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 11;
  const bool keep = argc > 2;
  const std::string chosen = argc > 3 ? argv[3] : "abcde";
  char pattern[] = "/dev/shm/bench_cli.XXXXXX";
  if (!keep && mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string dir = keep ? argv[2] : pattern;
  const std::string rasterexport = OwnDirectory() + "/rasterexport";
  std::printf("inputs in %s, %d pairs per comparison, %ld cores online\n", dir.c_str(), pairs,
              sysconf(_SC_NPROCESSORS_ONLN));
  double unused = 0;
  const bool made = MakeInputs(dir) &&
                    Run({"gdal_translate", "-q", "-of", "VRT", "-b", "1", "-b", "2", "-b", "3", "-b", "mask",
                         "-colorinterp_4", "alpha", dir + "/strips.tif", dir + "/strips-rgba.vrt"},
                        unused);
  if (!made) {
    std::fprintf(stderr, "bench_cli: the inputs could not be made\n");
    return 2;
  }
  const Case cases[] = {
      {"(a) 6028 x 3391 RGB, one-row strips, JPEG q87", "strips.tif", "strips.tif", "jpg", 0.60},
      {"(b) 10000 x 10000 RGB, tiled, deflate, JPEG q87", "tiles.tif", "tiles.tif", "jpg", 0.40},
      {"(c) PNG of (a), gdal_translate from an RGBA VRT", "strips.tif", "strips-rgba.vrt", "png", 0.95},
  };
  double worst = 0;
  bool ok = true;
  for (const Case& c : cases) {
    if (chosen.find(c.name[1]) == std::string::npos) continue;
    const Outcome outcome = RunCase(c, dir, rasterexport, pairs);
    worst = std::max(worst, outcome.ratio);
    ok &= outcome.ok;
  }
  if (chosen.find('d') != std::string::npos) {
    double largePeak = 0;
    const bool large = Run({rasterexport, "-q", dir + "/large.tif", dir + "/large.jpg"}, largePeak);
    const char* verdict = !large ? "FAILED" : largePeak < kLargeLimitMiB ? "met" : "MISSED";
    std::printf("(d) 20000 x 20000 RGB JPEG: peak RSS %.1f MiB, limit %.0f MiB: %s\n", largePeak,
                kLargeLimitMiB, verdict);
    ok &= large;
  }
  if (chosen.find('e') != std::string::npos) ok &= RunDurability(dir, rasterexport, pairs);
  if (!keep) std::system(("rm -rf " + dir).c_str());
  std::printf("ratio %.3f\n", worst);
  return ok ? 0 : 1;
}
