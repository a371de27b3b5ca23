/*
 * Carries one save from the check of its output to a SaveOutcome. Save settles what can be refused
 * first, then applies the plan's preferences for the length of the attempt and calls SaveToOutput,
 * which prepares the callback that finishes the written file and hands both to the transaction. A
 * failure comes back either as false or as an exception, and both paths end as a message. The
 * reason of a failed read is kept apart from both, so it has to be taken explicitly, and cleared
 * before a new save.
 */
#include "Save.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <optional>

#include "OutputCheck.h"
#include "SourceFacts.h"
#include "SourceWarnings.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/OutputGuard.h"
#include "minihost/files/PngIccChunk.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/files/WriteTap.h"
#include "minihost/jpegfile/JpegRecoding.h"
#include "minihost/rasters/GdalDataSource.h"
#include "minihost/rasters/GdalMetadata.h"
#include "minihost/rasters/HostRaster.h"
#include "minihost/rasters/ReadFailure.h"
#include "minihost/sidefiles/AuxStore.h"
#include "minihost/sidefiles/HostParameters.h"

namespace {

// The share of a save's progress that the module's save of a JPEG takes when
// a rewrite of its coding follows.
constexpr double kEncodeShare = 80.0;

minihost::JpegCoding CodingOf(JpegRewrite rewrite) {
  switch (rewrite) {
    case JpegRewrite::OptimizedHuffman:
      return minihost::JpegCoding::OptimizedHuffman;
    case JpegRewrite::Progressive:
      return minihost::JpegCoding::Progressive;
    case JpegRewrite::None:
      break;
  }
  return minihost::JpegCoding::AsWritten;
}

// What the plan carries of the source into the file itself.
minihost::CarriedMetadata CarriedOf(const SavePlan& plan, const tgrid::GriddedDataSource& source) {
  minihost::CarriedMetadata carried;
  carried.comment = plan.comment;
  // Only a GDAL source has a dataset to read metadata from; for another kind the plan's comment is
  // all that is carried.
  const auto* gdal = dynamic_cast<const minihost::GdalDataSource*>(&source);
  if (gdal == nullptr) return carried;
  carried.metadata = minihost::ReadEmbeddableMetadata(gdal->Dataset());
  // An option that is off empties its field, and the later steps test for emptiness alone, so they
  // need not look at the plan again.
  if (!plan.writeIcc) carried.metadata.iccProfile.clear();
  if (!plan.writeExif) carried.metadata.exif.clear();
  if (!plan.writeXmp) carried.metadata.xmp.clear();
  return carried;
}

// The module's SaveAs for one output, inside the host's save transaction; the
// written file then gets what the host adds (the JPEG's rewrite and segments,
// the PNG's iCCP chunk) before the commit, in one pass.
bool SaveToOutput(const SavePlan& plan, boost::shared_ptr<tgrid::GriddedDataSource>& source,
                  const std::string& output, bool toFile, std::vector<std::string>& warnings) {
  const std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format = plan.format->create();
  const std::wstring path = minihost::FromUtf8(output);
  // The decode beside the writer counts every pixel of the file; it is of no
  // use without statistics, or when the source may have invalid pixels (the
  // file is then decoded with its mask once it is written).
  const auto* raster = dynamic_cast<const minihost::HostRaster*>(source.get());
  // Declared at function level so that, once set, it stays in force until the transaction below
  // has returned.
  std::optional<minihost::UntappedWrites> untapped;
  if (!minihost::StatisticsWanted(plan.parameters) || !minihost::AuxFilesEnabled() ||
      (raster != nullptr && raster->MayHaveInvalidPixels()))
    untapped.emplace();
  const minihost::JpegCoding coding = CodingOf(plan.rewrite);
  minihost::CarriedMetadata carried = CarriedOf(plan, *source);
  // Everything is dropped together for a stream or device, with a single warning. A change of
  // coding cannot reach this point for them, since CheckOutput has already refused it.
  if (!toFile && (!carried.comment.empty() || !carried.metadata.iccProfile.empty() ||
                  !carried.metadata.exif.empty() || !carried.metadata.xmp.empty())) {
    warnings.push_back(
        "the source's colour profile, EXIF, XMP and the comment are left out: only a file gets them once "
        "written");
    carried = minihost::CarriedMetadata();
  }
  // Stays empty when the file needs no finishing. The callbacks hold path, and for PNG also
  // carried, by reference, so they must not be kept beyond this call.
  std::function<void()> recode;
  // A rewrite of the coding is a part of the save's progress: the module's
  // whole save shows as the first kEncodeShare, the rewrite as the rest.
  boost::shared_ptr<ProgressReporting::ProgressMeter> whole;
  std::optional<minihost::ScopedProgressMeterCreator> encode;
  // PNG gets only the colour profile here; any other format takes the JPEG branch.
  if (std::string(plan.format->name) == "PNG") {
    if (!carried.metadata.iccProfile.empty()) {
      recode = [&path, &carried] {
        minihost::AddPngIccProfile(path, carried.metadata.iccProfileName, carried.metadata.iccProfile);
      };
    }
  } else {
    const std::vector<minihost::JpegSegment> segments = minihost::SegmentsToCarry(carried, warnings);
    if (coding != minihost::JpegCoding::AsWritten) {
      // Must be made before encode replaces the meter creator: the meters that encode hands out
      // are parts of this one.
      whole = ProgressReporting::ProgressMeterFactory::Create(
          ProgressReporting::ProgressMeterFactory::get_ExecutionID());
      encode.emplace([whole] {
        return boost::shared_ptr<ProgressReporting::ProgressMeter>(
            new minihost::PartOfMeter(whole, 0, kEncodeShare));
      });
      recode = [&path, coding, segments, whole] {
        // The rewrite's fraction fills what the encoder left: a done of 0.5 is reported as 80 + 20
        // * 0.5 = 90.
        minihost::RecodeJpeg(path, coding, segments, [&whole](double done) {
          whole->ReportProgress(kEncodeShare + (100.0 - kEncodeShare) * done);
        });
      };
    } else if (!segments.empty()) {
      // With the coding unchanged no progress is passed on, so the module's own meter keeps the
      // full range.
      recode = [&path, segments] { minihost::RecodeJpeg(path, minihost::JpegCoding::AsWritten, segments); };
    }
  }
  return minihost::SaveAsTransaction(*format, source, urilib::URI(path), plan.parameters, recode);
}

// Why a save that returned false failed: a file's failure, else the raster's.
std::string SaveFailure(const std::string& input, const std::string& output) {
  // A write failure wins over a read failure. The read failure then stays untaken, which is one
  // reason why Save clears it at its start.
  const std::wstring file = minihost::SaveFailureReason();
  if (!file.empty()) return "Cannot write " + minihost::ToUtf8(file);
  const std::wstring read = minihost::TakeReadFailure();
  if (!read.empty()) return "Cannot read " + input + ": " + minihost::ToUtf8(read);
  return "Writing " + output + " failed";
}

// What the saved file holds that common readers or side files cannot.
std::vector<std::string> WarningsAfterSave(const SavePlan& plan, const tgrid::GriddedDataSource& source,
                                           const std::string& input, const std::string& output) {
  std::vector<std::string> warnings;
  const auto* raster = dynamic_cast<const minihost::HostRaster*>(&source);
  if (raster == nullptr) return warnings;
  const bool png = std::string(plan.format->name) == "PNG";
  warnings = SavedFileWarnings(*raster, png, input, output);
  SourceFacts facts;
  // The colour table is looked at for PNG only, and without a warning when the source's facts
  // cannot be had.
  if (png && FactsOf(source, facts)) {
    const std::string colours = ColourTableWarning(facts, input, output);
    if (!colours.empty()) warnings.push_back(colours);
  }
  return warnings;
}

std::vector<minihost::PreferenceSetting> SettingsOf(const SavePlan& plan) {
  std::vector<minihost::PreferenceSetting> settings;
  for (const SavePlan::Preference& preference : plan.preferences)
    settings.push_back({preference.category, preference.key, preference.value, preference.where});
  return settings;
}

}  // namespace

boost::shared_ptr<tgrid::GriddedDataSource> OpenSource(const std::string& path,
                                                       const std::vector<std::string>& openOptions,
                                                       const std::vector<std::string>& drivers) {
  return minihost::GdalDataSource::Open(path, openOptions, drivers);
}

GDALDatasetH OpenSourceDataset(const std::string& path, const std::vector<std::string>& openOptions,
                               const std::vector<std::string>& drivers) {
  return minihost::OpenGdalDataset(path, openOptions, drivers);
}

boost::shared_ptr<tgrid::GriddedDataSource> AdoptSource(GDALDatasetH dataset, const std::string& name) {
  return minihost::GdalDataSource::Adopt(dataset, name);
}

boost::shared_ptr<tgrid::GriddedDataSource> BorrowSource(GDALDatasetH dataset, const std::string& name) {
  return minihost::GdalDataSource::Borrow(dataset, name);
}

SaveInputs::SaveInputs() : files_(new minihost::InputFiles) {}

// Defined here because InputFiles is only declared in the header, and unique_ptr needs the
// complete type to delete it.
SaveInputs::~SaveInputs() = default;

void SaveInputs::Add(const std::string& input) { files_->Add(input); }

std::string OutputSetRefusal(const SaveInputs& inputs, const std::string& output) {
  std::wstring refusal;
  if (minihost::CheckOutputSet(inputs.Files(), minihost::FromUtf8(output), refusal)) return "";
  return minihost::ToUtf8(refusal);
}

SaveOutcome Save(const SavePlan& plan, boost::shared_ptr<tgrid::GriddedDataSource>& source,
                 const std::string& input, const std::string& output, const SaveInputs& inputs) {
  SaveOutcome outcome;
  // Without this, a reason left over from another input could be reported as the cause of this
  // save's failure.
  minihost::TakeReadFailure();  // an earlier save's on this thread
  const OutputCheck check = CheckOutput(plan, output);
  if (check.kind == OutputCheck::Refused) {
    outcome.message = check.reason;
    outcome.hint = check.hint;
    return outcome;
  }
  SourceFacts facts;
  // Declared outside the try so that the handler can tell whether facts was filled: an exception
  // may come before or during FactsOf, and then no hint is given.
  bool described = false;
  try {
    outcome.message = OutputSetRefusal(inputs, output);
    if (!outcome.message.empty()) return outcome;
    described = FactsOf(*source, facts);
    // Lives until the try block is left, so it covers the save and the warnings gathered after it.
    const minihost::ScopedPreferences preferences(SettingsOf(plan));
    std::vector<std::string> carriedWarnings;
    if (SaveToOutput(plan, source, output, check.kind == OutputCheck::File, carriedWarnings)) {
      outcome.saved = true;
      outcome.warnings = WarningsAfterSave(plan, *source, input, output);
      // These come without a file name, so the output is put in front; WarningsAfterSave is given
      // the names itself. When the save fails they are dropped.
      for (const std::string& warning : carriedWarnings) outcome.warnings.push_back(output + ": " + warning);
      return outcome;
    }
    // Reached when the save returned false without throwing.
    outcome.message = SaveFailure(input, output);
  } catch (const std::bad_alloc&) {
    // Has to stand before the std::exception handler, which would also catch bad_alloc and print
    // its bare what().
    outcome.message = "Cannot write " + output + ": " + std::strerror(ENOMEM);
  } catch (const std::exception& error) {
    // A recorded read failure explains more than the exception it led to, so it replaces that
    // text. A hint is looked up only from the exception's own message.
    const std::wstring read = minihost::TakeReadFailure();
    if (read.empty()) {
      outcome.message = error.what();
      if (described) outcome.hint = HintFor(outcome.message, facts);
    } else {
      outcome.message = "Cannot read " + input + ": " + minihost::ToUtf8(read);
    }
  }
  return outcome;
}
