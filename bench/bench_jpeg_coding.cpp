// What -co OPTIMIZE=YES and -co PROGRESSIVE=YES give and cost: the sizes of
// rasterexport's JPEGs against gdal_translate's at the same quality, on
// photo-like GeoTIFFs generated into a temporary directory, and the wall time
// of the whole command with the lossless rewrite against without it.
//
//   bench_jpeg_coding [pairs]   (default 9 interleaved pairs per comparison)
//
// Size target: OPTIMIZE=YES within 1 % of gdal_translate (size ratio <= 1.01).
// Each timing is printed with an A/A control (the default command against
// itself). The last line, "ratio R", is the median wall-time ratio of
// OPTIMIZE=YES over the default on the colour image.

#include <gdal_priv.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/PairTiming.h"
#include "common/PhotoImage.h"

// Writes three generated GeoTIFFs, exports each at three qualities to compare file sizes, then
// times whole commands on the colour image. Every export runs as a child process through Run, so
// the timings include process start, reading and writing. The flag ok collects failures from start
// to end, and the timed commands update it by reference. GDAL's drivers must be registered before
// the inputs are written, and the inputs must exist before either measurement begins.
extern char** environ;

namespace {

// readlink adds no terminating null, so the string is built from the returned length. A program at
// /opt/b/bench gives /opt/b, the directory where rasterexport is looked up. If the link cannot be
// read, "./x" yields ".", the current directory.
std::string OwnDirectory() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string self = length > 0 ? std::string(path, static_cast<size_t>(length)) : "./x";
  return self.substr(0, self.find_last_of('/'));
}

bool Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // The pointers refer to the strings in command, which must stay alive and unchanged until the
  // spawn returns. No shell is involved, so paths and options need no quoting.
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A name without a slash is searched for in PATH, which is how gdal_translate is found;
  // rasterexport is passed with its directory.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A child ended by a signal counts as a failure, just like one with a non-zero exit status.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

bool WriteGeoTiff(const std::string& path, int width, int height, int bands, benchcommon::Detail detail) {
  const benchcommon::PhotoImage image = benchcommon::MakePhotoImage(width, height, bands, detail);
  GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), width, height,
                                                                                  bands, GDT_Byte, nullptr);
  if (dataset == nullptr) return false;
  bool ok = true;
  for (int band = 0; band < bands && ok; ++band) {
    // GDAL numbers bands from 1, the vector from 0. The cast is needed because RasterIO takes one
    // non-const buffer type for both directions; with GF_Write it only reads the buffer.
    ok = dataset->GetRasterBand(band + 1)->RasterIO(GF_Write, 0, 0, width, height,
                                                    const_cast<uint8_t*>(image.bands[band].data()), width,
                                                    height, GDT_Byte, 0, 0, nullptr) == CE_None;
  }
  // Closing flushes the pixels to disk, so it must come before another process opens the file, and
  // it also runs after a failed band.
  GDALClose(dataset);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 9;
  GDALAllRegister();
  char pattern[] = "/tmp/bench-jpeg-coding-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern has to be a writable array and is read only
  // afterwards.
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern, rasterexport = OwnDirectory() + "/rasterexport";
  struct Input {
    const char* name;
    int bands;
    benchcommon::Detail detail;
  };
  const Input inputs[] = {{"colour", 3, benchcommon::Detail::Medium},
                          {"colourDetailed", 3, benchcommon::Detail::High},
                          {"grey", 1, benchcommon::Detail::Medium}};
  bool ok = true, sizesMet = true;
  for (const Input& input : inputs) {
    const std::string tiff = dir + "/" + input.name + ".tif";
    ok = ok && WriteGeoTiff(tiff, 2400, 1600, input.bands, input.detail);
  }
  if (!ok) return 1;

  std::printf("%-15s %4s %10s %10s %10s %10s %9s %9s\n", "image", "q", "default", "optimize", "progress",
              "gdal", "opt/gdal", "prog/gdal");
  for (const Input& input : inputs) {
    const std::string tiff = dir + "/" + input.name + ".tif";
    for (const char* quality : {"75", "87", "95"}) {
      const std::string q = std::string("QUALITY=") + quality;
      const std::string plain = dir + "/plain.jpg", optimized = dir + "/optimized.jpg",
                        progressive = dir + "/progressive.jpg", gdal = dir + "/gdal.jpg";
      // The four outputs reuse the same names for each image and quality. After one failure the
      // chain starts no further command, so the sizes printed below may then belong to earlier
      // files; the run ends with 1 after the table.
      ok = ok && Run({rasterexport, "-q", "-co", q, tiff, plain}) &&
           Run({rasterexport, "-q", "-co", q, "-co", "OPTIMIZE=YES", tiff, optimized}) &&
           Run({rasterexport, "-q", "-co", q, "-co", "PROGRESSIVE=YES", tiff, progressive}) &&
           Run({"gdal_translate", "-q", "-of", "JPEG", "-co", q, tiff, gdal});
      const double sizeRatio = FileSize(optimized) / FileSize(gdal);
      // One ratio above the limit clears the flag for good: 1.008 passes, 1.012 does not.
      sizesMet = sizesMet && sizeRatio <= 1.01;
      std::printf("%-15s %4s %10.0f %10.0f %10.0f %10.0f %9.4f %9.4f\n", input.name, quality, FileSize(plain),
                  FileSize(optimized), FileSize(progressive), FileSize(gdal), sizeRatio,
                  FileSize(progressive) / FileSize(gdal));
    }
  }
  if (!ok) return 1;

  const std::string colour = dir + "/colour.tif";
  auto command = [&](const char* option) {
    std::vector<std::string> words = {rasterexport, "-q", "-co", "QUALITY=87"};
    if (option != nullptr) words.insert(words.end(), {"-co", option});
    words.insert(words.end(), {colour, dir + "/timed.jpg"});
    // words is captured by value because the closure outlives this call. Run stands before ok in
    // the expression so that the command still runs after an earlier failure.
    return [words, &ok] { ok = Run(words) && ok; };
  };
  const benchcommon::PairStatistics control =
      benchcommon::TimePairs(command(nullptr), command(nullptr), pairs);
  // The option is side A and the default side B, so 1.200 means the option takes 20 % longer.
  const benchcommon::PairStatistics optimize =
      benchcommon::TimePairs(command("OPTIMIZE=YES"), command(nullptr), pairs);
  const benchcommon::PairStatistics progressive =
      benchcommon::TimePairs(command("PROGRESSIVE=YES"), command(nullptr), pairs);
  std::printf("colour 2400 x 1600 q87, wall time against the default command (%d pairs):\n", pairs);
  std::printf("  A/A control       %.3f  (%.3f s)\n", control.medianRatio, control.medianSecondsB);
  std::printf("  OPTIMIZE=YES      %.3f  (%.3f s, range %.3f-%.3f)\n", optimize.medianRatio,
              optimize.medianSecondsA, optimize.minRatio, optimize.maxRatio);
  std::printf("  PROGRESSIVE=YES   %.3f  (%.3f s, range %.3f-%.3f)\n", progressive.medianRatio,
              progressive.medianSecondsA, progressive.minRatio, progressive.maxRatio);
  std::printf("size target (OPTIMIZE within 1 %% of gdal_translate): %s\n", sizesMet ? "met" : "MISSED");
  std::printf("ratio %.3f\n", optimize.medianRatio);
  std::system(("rm -rf '" + dir + "'").c_str());
  // The timings do not affect the exit status; a failed command, timed ones included, or a missed
  // size target does.
  return ok && sizesMet ? 0 : 1;
}
