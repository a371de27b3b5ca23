/*
 * Classifies an output by its name and finds clashes among the names of a batch, so that a save
 * can be turned down with a message that names the cause. CheckOutput takes the kind that
 * KindOfName settles and either passes it on or turns it into a refusal. BatchNameClash works on
 * the whole list instead and returns the first clash it meets, as a sentence ready to print.
 */
#include "OutputCheck.h"

#include <sys/stat.h>

#include <cctype>
#include <map>

#include "minihost/base/Utf8.h"
#include "minihost/files/OutputDirectory.h"
#include "minihost/files/OutputGuard.h"
#include "minihost/files/OutputSet.h"
#include "minihost/files/StreamOutput.h"

namespace {

OutputCheck Refusal(const std::string& reason, bool byPlan = false) {
  OutputCheck check;
  check.kind = OutputCheck::Refused;
  check.reason = reason;
  check.byPlan = byPlan;
  return check;
}

// The name as the output set finds it, not following a link: only a name
// that is itself a device or a FIFO is written through.
OutputCheck::Kind KindOfName(const std::string& output) {
  // Filled in by the classifier but not used: only the kind matters here.
  int descriptor;
  switch (minihost::ClassifyStreamOutput(output, descriptor)) {
    case minihost::StreamOutputKind::Descriptor:
      return OutputCheck::Stream;
    case minihost::StreamOutputKind::Refused:
      return OutputCheck::Refused;
    case minihost::StreamOutputKind::File:
      break;
  }
  // A link to a device counts as File, because lstat describes the link itself. So does a name
  // that does not exist yet, since lstat then fails.
  struct stat info;
  if (::lstat(output.c_str(), &info) == 0 &&
      (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode)))
    return OutputCheck::Device;
  return OutputCheck::File;
}

// Folds byte by byte, so in the "C" locale only A to Z change and the bytes of other UTF-8 letters
// stay as they are. The cast matters: tolower is undefined for a negative char.
std::string Folded(const std::string& path) {
  std::string folded = path;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace

OutputCheck CheckOutput(const SavePlan& plan, const std::string& output) {
  const OutputCheck::Kind kind = KindOfName(output);
  if (kind == OutputCheck::File && output.compare(0, 4, "/vsi") == 0) {
    return Refusal("Cannot write " + output +
                   ": GDAL virtual files are not written; name a file or a directory, or /vsistdout/ (or "
                   "/dev/stdout) for standard output");
  }
  if (kind == OutputCheck::Refused) {
    return Refusal(
        "Cannot write " + output +
        ": no file is created under /dev or /proc; name a device, a FIFO, /dev/stdout or /dev/fd/N "
        "there");
  }
  // The JPEG is rewritten once written: a stream cannot be.
  if (plan.rewrite != JpegRewrite::None && kind != OutputCheck::File) {
    // The message opens with the option that asked for the rewrite, and byPlan tells the caller
    // that this option is at fault.
    return Refusal(plan.rewriteWhere + " needs a file as OUTPUT, since the JPEG is rewritten once written: " +
                       output + " is a stream",
                   true);
  }
  OutputCheck check;
  check.kind = kind;
  return check;
}

bool IsStandardOutput(const std::string& output) { return minihost::IsStandardOutputStream(output); }

std::vector<std::string> OutputSetNames(const std::string& output) {
  std::vector<std::string> names;
  for (const std::wstring& file : minihost::OutputSet(minihost::FromUtf8(output)).Files())
    names.push_back(minihost::ToUtf8(file));
  return names;
}

std::string BatchNameClash(const std::vector<std::pair<std::string, std::string>>& saves) {
  // Device and inode identify an input however it is reached: "a.tif" and "./a.tif" get the same
  // key. An input that stat cannot find skips this map and is compared by its folded name only.
  std::map<std::pair<dev_t, ino_t>, std::string> byFile;
  std::map<std::string, std::string> inputByFolded, outputByFolded;
  int folds = -1;  // unknown until two outputs differ in case alone
  for (const auto& save : saves) {
    struct stat info;
    std::string twice;
    if (::stat(save.first.c_str(), &info) == 0) {
      auto taken = byFile.emplace(std::make_pair(info.st_dev, info.st_ino), save.first);
      if (!taken.second) twice = taken.first->second;
    }
    auto folded = inputByFolded.emplace(Folded(save.first), save.first);
    if (twice.empty() && !folded.second && minihost::SameFile(folded.first->second, save.first))
      twice = folded.first->second;
    if (!twice.empty()) {
      return twice == save.first ? "'" + save.first + "' is named twice"
                                 : "'" + twice + "' and '" + save.first + "' name the same input";
    }
    auto output = outputByFolded.emplace(Folded(save.second), save.second);
    if (!output.second) {
      // Asked at most once per batch, and only after two outputs such as "out/A.png" and
      // "out/a.png" have met under one folded key.
      if (folds < 0) folds = minihost::FoldsCase(minihost::DirectoryOf(save.second)) ? 1 : 0;
      if (folds == 1)
        return "'" + output.first->second + "' and '" + save.second +
               "' are one name where they would be saved: its file system ignores case";
    }
  }
  return std::string();
}
