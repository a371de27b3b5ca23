// The whole command side by side: rasterexport processes against peers doing
// the same work (gdal_translate writing the file and its statistics, vips
// copy writing the JPEG alone), on GeoTIFFs generated into a temporary
// directory, with an A/A control (ours against ours) for every case.
//
//   bench_cli [pairs [directory [cases]]]   (default 11 interleaved pairs per
//       case; a directory given is kept and its inputs reused; cases: the
//       letters of the cases to run, default all)
//
// Every case is one row of kCases: what ours runs, what the peer runs (one
// command, or several processes started together and awaited together, as a
// batch), and the target for the median time ratio ours / peer. JPEG at
// quality 87 throughout. Peak resident memory (wait4) of each side is shown;
// case r checks the 20000 x 20000 export's against its limit instead of a
// time. The children inherit this process's CPU affinity: run it under
// taskset to choose the cores. The inputs are made in a child process, so
// that this one stays small: a child's peak RSS starts from its parent's.
// Case u is what durability costs: (a), and a batch of 48 small crops, saved
// into a directory on disk (/var/tmp), with the save's fsyncs against the
// same command with fsync and fdatasync preloaded away (libbench_nosync.so).
// Case m is what carrying a source's ICC profile, EXIF and XMP into the JPEG
// costs: the photo with them against the same photo without.
// Case w is the working file of the plug-in's Create: gdalwarp -of ExportJPEG
// to 12000 x 10000 RGB against gdalwarp -of JPEG (GDAL's own route through a
// temporary GeoTIFF), the time and the peak disk used in the output's directory.
// A case may run on fewer cores than this process has: its processes are then
// pinned to the first of them (run the whole under taskset -c 7-14 and the
// 1-core case uses core 7, the 2-core ones 7 and 8). Every case shows the
// median CPU time (user + system) of each side; a CPU case compares those
// instead of the elapsed times, per pair as the times are.
// The last line, "ratio R", is the largest median ratio of the cases timed.

#include <dirent.h>
#include <fcntl.h>
#include <gdal_priv.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/PairTiming.h"
#include "common/PhotoImage.h"

extern char** environ;

namespace {

typedef std::vector<std::string> Command;
// Processes started together; the run ends when the last has ended.
typedef std::vector<Command> Processes;

const double kControlTolerance = 0.02;
const int kLargeSide = 20000;
const double kLargeLimitMiB = 150;
const int kBatch = 8;
// The large striped photo: 327 Mpx.
const int kHugeWidth = 22000, kHugeHeight = 14880;
const char kQuality[] = "87";

std::string Directory(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

std::string OwnDirectory() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? Directory(std::string(path, static_cast<size_t>(length))) : ".";
}

// The first count cores of this process's affinity (all when count is 0 or
// more than it has).
cpu_set_t FirstCores(int count) {
  cpu_set_t all, chosen;
  CPU_ZERO(&all);
  sched_getaffinity(0, sizeof all, &all);
  if (count <= 0 || count >= CPU_COUNT(&all)) return all;
  CPU_ZERO(&chosen);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++cpu) {
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &chosen);
  }
  return chosen;
}

// What a run of processes took.
struct Usage {
  double peakMiB = 0;     // the sum of their peak RSS
  double cpuSeconds = 0;  // the sum of their user and system time
};

// Runs the processes together in environment (standard output and error to
// /dev/null) on the first cores cores (0: all), false when any fails; usage
// gets what they took.
bool Run(const Processes& processes, int cores, Usage& usage, char* const* environment = environ) {
  cpu_set_t own;
  CPU_ZERO(&own);
  sched_getaffinity(0, sizeof own, &own);
  const cpu_set_t chosen = FirstCores(cores);
  // The children inherit the affinity they are spawned with.
  sched_setaffinity(0, sizeof chosen, &chosen);
  std::vector<pid_t> pids;
  bool ok = true;
  for (const Command& command : processes) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment) == 0) {
      pids.push_back(pid);
    } else {
      ok = false;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  sched_setaffinity(0, sizeof own, &own);
  usage = Usage();
  for (pid_t pid : pids) {
    int status = 0;
    struct rusage child {};
    if (wait4(pid, &status, 0, &child) != pid) {
      ok = false;
      continue;
    }
    usage.peakMiB += static_cast<double>(child.ru_maxrss) / 1024.0;
    usage.cpuSeconds += static_cast<double>(child.ru_utime.tv_sec + child.ru_stime.tv_sec) +
                        static_cast<double>(child.ru_utime.tv_usec + child.ru_stime.tv_usec) * 1e-6;
    ok &= WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

// As above on every core; peak is raised to the processes' peak RSS.
bool Run(const Processes& processes, double& peak, char* const* environment = environ) {
  Usage usage;
  const bool ok = Run(processes, 0, usage, environment);
  peak = std::max(peak, usage.peakMiB);
  return ok;
}

bool Run(const Command& command, double& peak, char* const* environment = environ) {
  return Run(Processes{command}, peak, environment);
}

bool WriteGeoTiff(const std::string& path, int width, int height, const std::vector<const char*>& options,
                  int collar = 0) {
  benchcommon::PhotoImage image = benchcommon::MakePhotoImage(width, height, 3, benchcommon::Detail::Medium);
  // A collar of nodata 0, as a mosaicked orthophoto has around its pixels.
  for (auto& band : image.bands) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool outside = x < collar || y < collar || x >= width - collar || y >= height - collar;
        uint8_t& sample = band[static_cast<size_t>(y) * width + x];
        if (outside)
          sample = 0;
        else if (collar > 0 && sample == 0)
          sample = 1;
      }
    }
  }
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
    if (collar > 0) dataset->GetRasterBand(band + 1)->SetNoDataValue(0);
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

std::string BatchInput(const std::string& dir, int i) {
  return dir + "/batch/in" + std::to_string(i) + ".tif";
}

// One comparison of (u): command with the save's fsyncs against it without.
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

// (u): what the save's fsyncs cost, on a file system where they reach a disk:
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
  std::printf("(u) durability, into %s\n", disk.c_str());
  ok = ok && CompareSync("(a) one file", {rasterexport, "-q", dir + "/strips.tif", disk + "/ours.jpg"},
                         noSync.data(), pairs);
  ok = ok && CompareSync("48 files of 500 x 500, -j 4", batch, noSync.data(), pairs);
  std::system(("rm -rf " + disk).c_str());
  return ok;
}

// photo-meta.tif: photo.tif with a 200 kB ICC profile (four APP2 chunks in a
// JPEG), EXIF items and an XMP packet, made in a child process.
bool MakeMetadataInput(const std::string& dir) {
  const std::string output = dir + "/photo-meta.tif";
  if (access(output.c_str(), R_OK) == 0) return true;
  const pid_t pid = fork();
  if (pid == 0) {
    GDALAllRegister();
    GDALDataset* photo = GDALDataset::Open((dir + "/photo.tif").c_str(), GDAL_OF_RASTER);
    GDALDataset* memory = photo == nullptr ? nullptr
                                           : GetGDALDriverManager()->GetDriverByName("MEM")->CreateCopy(
                                                 "", photo, FALSE, nullptr, nullptr, nullptr);
    if (memory == nullptr) _exit(1);
    GDALClose(photo);
    std::string profile(200000, '\0');
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<char>(i * 31 + i / 977);
    char* encoded =
        CPLBase64Encode(static_cast<int>(profile.size()), reinterpret_cast<const GByte*>(profile.data()));
    memory->SetMetadataItem("SOURCE_ICC_PROFILE", encoded, "COLOR_PROFILE");
    CPLFree(encoded);
    const char* const exif[] = {"EXIF_Make=Canon",
                                "EXIF_Model=EOS",
                                "EXIF_ExposureTime=(0.004)",
                                "EXIF_FNumber=(8)",
                                "EXIF_ISOSpeedRatings=100",
                                "EXIF_DateTimeOriginal=2024:05:01 10:20:30",
                                "EXIF_GPSLatitude=(41) (53) (2.5)",
                                "EXIF_GPSLatitudeRef=N"};
    for (const char* item : exif) {
      const std::string text = item;
      memory->SetMetadataItem(text.substr(0, text.find('=')).c_str(),
                              text.substr(text.find('=') + 1).c_str());
    }
    char* xmp[] = {const_cast<char*>("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"), nullptr};
    memory->SetMetadata(xmp, "xml:XMP");
    GDALDataset* made = GetGDALDriverManager()->GetDriverByName("GTiff")->CreateCopy(
        output.c_str(), memory, FALSE, nullptr, nullptr, nullptr);
    GDALClose(memory);
    if (made == nullptr) _exit(1);
    GDALClose(made);
    _exit(0);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// (m): what carrying a source's profile, EXIF and XMP into the JPEG costs
// (the segments copied into the written file): the photo with them against
// the same photo without, target at most 1.10.
bool RunCarriedMetadata(const std::string& dir, const std::string& rasterexport, int pairs) {
  if (!MakeMetadataInput(dir)) return false;
  double peak = 0;
  bool failed = false;
  auto with = [&] { failed |= !Run({rasterexport, "-q", dir + "/photo-meta.tif", dir + "/meta.jpg"}, peak); };
  auto without = [&] { failed |= !Run({rasterexport, "-q", dir + "/photo.tif", dir + "/plain.jpg"}, peak); };
  std::printf("(m) 20 Mpx photo with a 200 kB ICC profile, EXIF and XMP, JPEG, against the same without\n");
  const benchcommon::PairStatistics cost = benchcommon::TimePairs(with, without, pairs);
  const benchcommon::PairStatistics control = benchcommon::TimePairs(without, without, pairs);
  std::printf("  with %.4f s, without %.4f s; ratio median %.3f (min %.3f, max %.3f), target <= 1.10: %s\n",
              cost.medianSecondsA, cost.medianSecondsB, cost.medianRatio, cost.minRatio, cost.maxRatio,
              cost.medianRatio <= 1.10 ? "met" : "MISSED");
  std::printf("  A/A control: median %.3f (min %.3f, max %.3f): %s\n", control.medianRatio, control.minRatio,
              control.maxRatio,
              std::fabs(control.medianRatio - 1.0) <= kControlTolerance ? "ok" : "OUTSIDE 1.00 +- 0.02");
  if (failed) std::printf("  a command FAILED\n");
  return !failed;
}

// Writes the GeoTIFF inputs in a child process; true when they exist.
bool MakeInputs(const std::string& dir) {
  if (access((dir + "/large.tif").c_str(), R_OK) == 0 && access((dir + "/collar.tif").c_str(), R_OK) == 0 &&
      access((dir + "/huge.tif").c_str(), R_OK) == 0)
    return true;
  const pid_t pid = fork();
  if (pid == 0) {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_NUM_THREADS", "ALL_CPUS");
    bool made = WriteGeoTiff(dir + "/photo.tif", 5472, 3648, {}) &&
                WriteGeoTiff(dir + "/collar.tif", 5472, 3648, {}, 200) &&
                WriteGeoTiff(dir + "/strips.tif", 6028, 3391, {"INTERLEAVE=PIXEL", "BLOCKYSIZE=1"}) &&
                WriteGeoTiff(dir + "/tiles.tif", 10000, 10000, {"TILED=YES", "COMPRESS=DEFLATE"}) &&
                WriteGeoTiff(dir + "/tiny.tif", 64, 64, {}) && WriteLargeFlatTiff(dir + "/large.tif") &&
                WriteGeoTiff(dir + "/huge.tif", kHugeWidth, kHugeHeight, {});
    made = made && (mkdir((dir + "/batch").c_str(), 0755) == 0 || errno == EEXIST);
    // Copies, not links: a batch refuses one file named twice.
    for (int i = 0; i < kBatch && made; ++i) {
      std::error_code error;
      made = std::filesystem::copy_file(dir + "/photo.tif", BatchInput(dir, i),
                                        std::filesystem::copy_options::overwrite_existing, error);
    }
    _exit(made ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a case's commands need to know.
struct Setup {
  std::string dir, rasterexport;
  std::string In(const char* name) const { return dir + "/" + name; }
  // Outputs of one side of a case, in a directory of their own.
  std::string Out(const std::string& side, const std::string& name) const {
    return dir + "/out-" + side + "/" + name;
  }
};

Command Ours(const Setup& s, const std::string& side, const char* input, const std::string& output) {
  Command command = {s.rasterexport, "-q"};
  if (output.compare(output.size() - 4, 4, ".png") != 0)
    command.insert(command.end(), {"--quality", kQuality});
  command.insert(command.end(), {s.In(input), s.Out(side, output)});
  return command;
}

Command GdalStats(const Setup& s, const std::string& side, const std::string& input,
                  const std::string& output) {
  const bool png = output.size() > 4 && output.compare(output.size() - 4, 4, ".png") == 0;
  Command command = {"gdal_translate", "-q", "-stats", "-of", png ? "PNG" : "JPEG"};
  if (!png)
    command.insert(command.end(), {"-co", std::string("QUALITY=") + kQuality, "-co", "WORLDFILE=YES"});
  command.insert(command.end(), {input, s.Out(side, output)});
  return command;
}

Command VipsCopy(const Setup& s, const std::string& side, const std::string& input,
                 const std::string& output) {
  return {"vips", "copy", input, s.Out(side, output) + "[Q=" + kQuality + "]"};
}

// One export of the batch's inputs into the side's directory, -j jobs.
Processes OursBatch(const Setup& s, const std::string& side, bool statistics, int jobs = kBatch) {
  Command command = {s.rasterexport, "-q", "-j", std::to_string(jobs), "-of", "JPEG", "--quality", kQuality};
  if (!statistics) command.push_back("--no-stats");
  for (int i = 0; i < kBatch; ++i) command.push_back(BatchInput(s.dir, i));
  command.push_back(s.Out(side, ""));
  return {command};
}

// kBatch peer processes at once, one per input.
Processes PeerBatch(const Setup& s, const std::string& side,
                    Command (*peer)(const Setup&, const std::string&, const std::string&,
                                    const std::string&)) {
  Processes processes;
  for (int i = 0; i < kBatch; ++i)
    processes.push_back(peer(s, side, BatchInput(s.dir, i), "in" + std::to_string(i) + ".jpg"));
  return processes;
}

struct Case {
  char key;
  const char* name;
  const char* peerName;
  double target;  // the median ratio ours / peer must be at most this
  std::function<Processes(const Setup&, const std::string&side)> ours, peer;
  int oursCores = 0, peerCores = 0;  // 0: every core this process has
  bool cpu = false;                  // compare CPU time, not elapsed time
};

Processes OursPhoto(const Setup& s, const std::string& side) {
  return Processes{Ours(s, side, "photo.tif", "o.jpg")};
}

Processes VipsPhoto(const Setup& s, const std::string& side) {
  return Processes{VipsCopy(s, side, s.In("photo.tif"), "o.jpg")};
}

const Case kCases[] = {
    {'1', "20 Mpx photo, striped GeoTIFF, JPEG, 1 core", "vips copy", 0.80, OursPhoto, VipsPhoto, 1, 1},
    {'2', "20 Mpx photo, striped GeoTIFF, JPEG, 2 cores", "vips copy", 0.75, OursPhoto, VipsPhoto, 2, 2},
    {'a', "20 Mpx photo, striped GeoTIFF, JPEG, 8 cores", "vips copy", 0.65, OursPhoto, VipsPhoto, 8, 8},
    {'b', "20 Mpx photo, striped GeoTIFF, JPEG", "gdal_translate -stats", 0.40,
     [](const Setup& s, const std::string& side) { return Processes{Ours(s, side, "photo.tif", "o.jpg")}; },
     [](const Setup& s, const std::string& side) {
       return Processes{GdalStats(s, side, s.In("photo.tif"), "o.jpg")};
     }},
    {'n', "20 Mpx photo with a nodata collar, striped GeoTIFF, JPEG", "gdal_translate -stats", 0.60,
     [](const Setup& s, const std::string& side) { return Processes{Ours(s, side, "collar.tif", "o.jpg")}; },
     [](const Setup& s, const std::string& side) {
       return Processes{GdalStats(s, side, s.In("collar.tif"), "o.jpg")};
     }},
    {'c', "100 Mpx, tiled deflate GeoTIFF, JPEG", "vips copy", 0.35,
     [](const Setup& s, const std::string& side) { return Processes{Ours(s, side, "tiles.tif", "o.jpg")}; },
     [](const Setup& s, const std::string& side) {
       return Processes{VipsCopy(s, side, s.In("tiles.tif"), "o.jpg")};
     }},
    {'d', "100 Mpx, tiled deflate GeoTIFF, JPEG", "gdal_translate -stats", 0.40,
     [](const Setup& s, const std::string& side) { return Processes{Ours(s, side, "tiles.tif", "o.jpg")}; },
     [](const Setup& s, const std::string& side) {
       return Processes{GdalStats(s, side, s.In("tiles.tif"), "o.jpg")};
     }},
    {'l', "327 Mpx photo, striped GeoTIFF, JPEG, 8 cores", "vips copy", 0.50,
     [](const Setup& s, const std::string& side) { return Processes{Ours(s, side, "huge.tif", "o.jpg")}; },
     [](const Setup& s, const std::string& side) {
       return Processes{VipsCopy(s, side, s.In("huge.tif"), "o.jpg")};
     },
     8, 8},
    {'e', "batch of 8 x 20 Mpx, -j 8, 8 cores, with statistics", "8 parallel vips copy", 0.80,
     [](const Setup& s, const std::string& side) { return OursBatch(s, side, true); },
     [](const Setup& s, const std::string& side) { return PeerBatch(s, side, VipsCopy); }, 8, 8},
    {'i', "batch of 8 x 20 Mpx, -j 2, 2 cores, with statistics", "8 parallel vips copy", 0.80,
     [](const Setup& s, const std::string& side) { return OursBatch(s, side, true, 2); },
     [](const Setup& s, const std::string& side) { return PeerBatch(s, side, VipsCopy); }, 2, 2},
    {'k', "CPU of a batch of 8 x 20 Mpx, -j 8 on 8 cores", "the same batch -j 2 on 2 cores", 1.15,
     [](const Setup& s, const std::string& side) { return OursBatch(s, side, true); },
     [](const Setup& s, const std::string& side) { return OursBatch(s, side, true, 2); }, 8, 2, true},
    {'f', "batch of 8 x 20 Mpx, -j 8, --no-stats", "8 parallel vips copy", 0.70,
     [](const Setup& s, const std::string& side) { return OursBatch(s, side, false); },
     [](const Setup& s, const std::string& side) { return PeerBatch(s, side, VipsCopy); }},
    {'g', "batch of 8 x 20 Mpx, -j 8, with statistics", "8 parallel gdal_translate -stats", 1.0,
     [](const Setup& s, const std::string& side) { return OursBatch(s, side, true); },
     [](const Setup& s, const std::string& side) { return PeerBatch(s, side, GdalStats); }},
    {'h', "PNG of 6028 x 3391 RGB one-row strips", "gdal_translate -stats of an RGBA VRT", 0.95,
     [](const Setup& s, const std::string& side) { return Processes{Ours(s, side, "strips.tif", "o.png")}; },
     [](const Setup& s, const std::string& side) {
       return Processes{GdalStats(s, side, s.In("strips-rgba.vrt"), "o.png")};
     }},
    {'s', "start-up: --version", "gdal_translate --version", 1.0,
     [](const Setup& s, const std::string&) {
       return Processes{{s.rasterexport, "--version"}};
     },
     [](const Setup&, const std::string&) {
       return Processes{{"gdal_translate", "--version"}};
     }},
    {'t', "start-up: 64 x 64 export, JPEG", "gdal_translate -stats", 0.95,
     [](const Setup& s, const std::string& side) { return Processes{Ours(s, side, "tiny.tif", "o.jpg")}; },
     [](const Setup& s, const std::string& side) {
       return Processes{GdalStats(s, side, s.In("tiny.tif"), "o.jpg")};
     }},
};

// Empties a side's output directory (making it when needed), so that every
// run writes a new set.
void Clean(const Setup& s, const std::string& side) {
  const std::string directory = s.Out(side, "");
  mkdir(directory.c_str(), 0755);
  if (DIR* listing = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] != '.') unlink((directory + entry->d_name).c_str());
    }
    closedir(listing);
  }
}

struct Outcome {
  double ratio = 0;
  bool ok = false;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The CPU times of one comparison's runs, in the order they ran.
struct CpuTimes {
  std::vector<double> a, b;
  // The per-pair ratios a / b of the last pairs runs (those after the warm-ups).
  std::vector<double> Ratios(int pairs) const {
    std::vector<double> ratios;
    for (size_t i = a.size() - static_cast<size_t>(pairs); i < a.size(); ++i) ratios.push_back(a[i] / b[i]);
    return ratios;
  }
  double MedianRatio(int pairs) const { return Median(Ratios(pairs)); }
  double MedianA(int pairs) const { return Median(std::vector<double>(a.end() - pairs, a.end())); }
  double MedianB(int pairs) const { return Median(std::vector<double>(b.end() - pairs, b.end())); }
};

Outcome RunCase(const Case& c, const Setup& s, int pairs) {
  const Processes ours = c.ours(s, "ours"), peer = c.peer(s, "peer"), control = c.ours(s, "control");
  double peakOurs = 0, peakPeer = 0;
  bool failed = false;
  CpuTimes versus, again;
  auto side = [&](const char* name, const Processes& processes, int cores, double& peak,
                  std::vector<double>& cpu) {
    return [&, name, cores] {
      Clean(s, name);
      Usage usage;
      failed |= !Run(processes, cores, usage);
      peak = std::max(peak, usage.peakMiB);
      cpu.push_back(usage.cpuSeconds);
    };
  };
  double unused = 0;
  std::printf("(%c) %s, against %s\n", c.key, c.name, c.peerName);
  const benchcommon::PairStatistics stats =
      benchcommon::TimePairs(side("ours", ours, c.oursCores, peakOurs, versus.a),
                             side("peer", peer, c.peerCores, peakPeer, versus.b), pairs);
  const benchcommon::PairStatistics aa =
      benchcommon::TimePairs(side("ours", ours, c.oursCores, unused, again.a),
                             side("control", control, c.oursCores, unused, again.b), pairs);
  const double ratio = c.cpu ? versus.MedianRatio(pairs) : stats.medianRatio;
  const std::vector<double> cpuControl = again.Ratios(pairs);
  const double controlRatio = c.cpu ? Median(cpuControl) : aa.medianRatio;
  const double controlMin = c.cpu ? *std::min_element(cpuControl.begin(), cpuControl.end()) : aa.minRatio;
  const double controlMax = c.cpu ? *std::max_element(cpuControl.begin(), cpuControl.end()) : aa.maxRatio;
  const bool controlOk = std::fabs(controlRatio - 1.0) <= kControlTolerance;
  std::printf("  ours %.4f s, peer %.4f s; %s ratio median %.3f (min %.3f, max %.3f), target <= %.2f: %s\n",
              stats.medianSecondsA, stats.medianSecondsB, c.cpu ? "elapsed" : "time", stats.medianRatio,
              stats.minRatio, stats.maxRatio, c.target,
              c.cpu || stats.medianRatio <= c.target ? (c.cpu ? "-" : "met") : "MISSED");
  std::printf("  CPU: ours %.4f s, peer %.4f s; ratio median %.3f%s\n", versus.MedianA(pairs),
              versus.MedianB(pairs), versus.MedianRatio(pairs),
              c.cpu ? (ratio <= c.target ? ", target met" : ", target MISSED") : "");
  std::printf("  A/A control (%s): median %.3f (min %.3f, max %.3f): %s\n", c.cpu ? "CPU" : "time",
              controlRatio, controlMin, controlMax,
              controlOk ? "ok" : "OUTSIDE 1.00 +- 0.02, this case does not count");
  std::printf("  peak RSS: ours %.1f MiB, peer %.1f MiB\n", peakOurs, peakPeer);
  if (failed) std::printf("  a command FAILED\n");
  std::fflush(stdout);
  return {ratio, !failed};
}

// Runs command, sampling every 5 ms the bytes that the files in directory
// take on disk; false when it fails. peakBytes is the largest sample.
bool RunSamplingDisk(const Command& command, const std::string& directory, double& peakBytes) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  peakBytes = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    double bytes = 0;
    if (DIR* listing = opendir(directory.c_str())) {
      while (const dirent* entry = readdir(listing)) {
        struct stat info {};
        if (fstatat(dirfd(listing), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
          bytes += static_cast<double>(info.st_blocks) * 512.0;
      }
      closedir(listing);
    }
    peakBytes = std::max(peakBytes, bytes);
    usleep(5000);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunWorkingFile(const Setup& s, int pairs) {
  const int width = 12000, height = 10000;
  const std::string input = s.In("warp.tif");
  if (access(input.c_str(), R_OK) != 0) {
    const pid_t pid = fork();
    if (pid == 0) {
      GDALAllRegister();
      _exit(WriteGeoTiff(input, width / 2, height / 2, {}) ? 0 : 1);
    }
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return false;
  }
  setenv("GDAL_DRIVER_PATH", (OwnDirectory() + "/../gdalplugins").c_str(), 1);
  auto warp = [&](const char* driver, const std::string& side) {
    return Command{"gdalwarp",
                   "-q",
                   "-overwrite",
                   "-of",
                   driver,
                   "-co",
                   std::string("QUALITY=") + kQuality,
                   "-ts",
                   std::to_string(width),
                   std::to_string(height),
                   input,
                   s.Out(side, "o.jpg")};
  };
  double peakOurs = 0, peakPeer = 0, unused = 0;
  bool ok = true;
  auto side = [&](const char* driver, const std::string& name) {
    return [&, driver, name] {
      Clean(s, name);
      ok &= Run(warp(driver, name), unused);
    };
  };
  Clean(s, "ours");
  Clean(s, "peer");
  ok &= RunSamplingDisk(warp("ExportJPEG", "ours"), s.Out("ours", ""), peakOurs);
  ok &= RunSamplingDisk(warp("JPEG", "peer"), s.Out("peer", ""), peakPeer);
  const benchcommon::PairStatistics stats =
      benchcommon::TimePairs(side("ExportJPEG", "ours"), side("JPEG", "peer"), pairs);
  const benchcommon::PairStatistics aa =
      benchcommon::TimePairs(side("ExportJPEG", "ours"), side("ExportJPEG", "control"), pairs);
  const double raw = 3.0 * width * height, mib = 1024.0 * 1024.0;
  std::printf("(w) gdalwarp -ts %d %d, RGB, -of ExportJPEG against -of JPEG\n", width, height);
  std::printf("  ours %.4f s, peer %.4f s; ratio median %.3f (min %.3f, max %.3f)\n", stats.medianSecondsA,
              stats.medianSecondsB, stats.medianRatio, stats.minRatio, stats.maxRatio);
  std::printf("  A/A control: median %.3f (min %.3f, max %.3f)\n", aa.medianRatio, aa.minRatio, aa.maxRatio);
  std::printf(
      "  peak disk in the output's directory: ours %.1f MiB (%.3f of the raw %.1f MiB, target <= 0.25: %s), "
      "peer %.1f MiB\n",
      peakOurs / mib, peakOurs / raw, raw / mib, peakOurs / raw <= 0.25 ? "met" : "MISSED", peakPeer / mib);
  if (!ok) std::printf("  a command FAILED\n");
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 11;
  const bool keep = argc > 2;
  std::string chosen = argc > 3 ? argv[3] : "";
  if (chosen.empty()) {
    for (const Case& c : kCases) chosen += c.key;
    chosen += "rumw";
  }
  char pattern[] = "/dev/shm/bench_cli.XXXXXX";
  if (!keep && mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  Setup setup;
  setup.dir = keep ? argv[2] : pattern;
  setup.rasterexport = OwnDirectory() + "/rasterexport";
  std::printf("inputs in %s, %d pairs per comparison, %ld cores online\n", setup.dir.c_str(), pairs,
              sysconf(_SC_NPROCESSORS_ONLN));
  double unused = 0;
  const bool made =
      MakeInputs(setup.dir) &&
      Run(Command{"gdal_translate", "-q", "-of", "VRT", "-b", "1", "-b", "2", "-b", "3", "-b", "mask",
                  "-colorinterp_4", "alpha", setup.In("strips.tif"), setup.In("strips-rgba.vrt")},
          unused);
  if (!made) {
    std::fprintf(stderr, "bench_cli: the inputs could not be made\n");
    return 2;
  }
  double worst = 0;
  bool ok = true;
  for (const Case& c : kCases) {
    if (chosen.find(c.key) == std::string::npos) continue;
    const Outcome outcome = RunCase(c, setup, pairs);
    worst = std::max(worst, outcome.ratio);
    ok &= outcome.ok;
  }
  if (chosen.find('r') != std::string::npos) {
    double largePeak = 0;
    Clean(setup, "ours");
    const bool large = Run(Ours(setup, "ours", "large.tif", "large.jpg"), largePeak);
    const char* verdict = !large ? "FAILED" : largePeak <= kLargeLimitMiB ? "met" : "MISSED";
    std::printf("(r) 20000 x 20000 RGB JPEG: peak RSS %.1f MiB, limit %.0f MiB: %s\n", largePeak,
                kLargeLimitMiB, verdict);
    ok &= large;
  }
  if (chosen.find('u') != std::string::npos) ok &= RunDurability(setup.dir, setup.rasterexport, pairs);
  if (chosen.find('m') != std::string::npos) ok &= RunCarriedMetadata(setup.dir, setup.rasterexport, pairs);
  if (chosen.find('w') != std::string::npos) ok &= RunWorkingFile(setup, pairs);
  if (!keep) std::system(("rm -rf " + setup.dir).c_str());
  std::printf("ratio %.3f\n", worst);
  return ok ? 0 : 1;
}
