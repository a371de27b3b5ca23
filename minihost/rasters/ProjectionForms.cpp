#include "minihost/rasters/ProjectionForms.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <deque>
#include <system_error>
#include <thread>
#include <utility>

#include "minihost/base/WorkerThreads.h"

namespace minihost {

namespace {

// The units name of a CRS: linear for projected ones, angular for geographic ones.
std::string UnitsOf(const OGRSpatialReference& srs) {
  const char* name = nullptr;
  if (srs.IsGeographic()) {
    srs.GetAngularUnits(&name);
  } else {
    srs.GetLinearUnits(&name);
  }
  return name != nullptr ? name : "";
}

// True when text has a number that is not finite (nan, inf), as a zero unit
// exports its parameters.
bool HasNonFiniteNumber(const std::string& text) {
  for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 1)) {
    size_t start = at + 1;
    if (start < text.size() && (text[start] == '-' || text[start] == '+')) ++start;
    const std::string word = text.substr(start, 3);
    if (EQUAL(word.c_str(), "nan") || EQUAL(word.c_str(), "inf")) return true;
  }
  return false;
}

// The ESRI WKT1 form of srs, empty when it has none that a reader takes back
// (a geocentric CRS has no such form; a zero unit exports NaN parameters).
// A plain projected or geographic CRS with finite numbers is taken back as
// GDAL wrote it; any other is read back to be sure, which costs some
// milliseconds of PROJ lookups.
std::string EsriWktOf(const OGRSpatialReference& srs) {
  char* text = nullptr;
  const char* const options[] = {"FORMAT=WKT1_ESRI", nullptr};
  std::string result;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  if (srs.exportToWkt(&text, options) == OGRERR_NONE && text != nullptr) {
    const bool plain = (srs.IsProjected() || srs.IsGeographic()) && !srs.IsCompound() &&
                       !srs.IsDerivedGeographic() && !HasNonFiniteNumber(text);
    char* lines[] = {text, nullptr};
    OGRSpatialReference back;
    if (plain || back.importFromESRI(lines) == OGRERR_NONE) result = text;
  }
  CPLPopErrorHandler();
  CPLFree(text);
  return result;
}

// One thread, started on first use, that runs the queued lookups in order
// and ends with the process.
class ProjectionThread {
 public:
  // False when the thread cannot be started.
  bool Queue(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
      try {
        thread_ = StartWorkerThread([this] { Work(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    jobs_.push_back(std::move(job));
    queued_.notify_one();
    return true;
  }

  ~ProjectionThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

ProjectionForms FormsOfWkt(const std::string& wkt, double coordinateEpoch) {
  ProjectionForms forms;
  forms.ogcWkt = wkt;
  forms.coordinateEpoch = coordinateEpoch;
  if (wkt.empty()) return forms;
  OGRSpatialReference srs;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  forms.parsed = srs.importFromWkt(wkt.c_str()) == OGRERR_NONE;
  CPLPopErrorHandler();
  if (!forms.parsed) return forms;
  forms.esriWkt = EsriWktOf(srs);
  forms.unitsName = UnitsOf(srs);
  forms.name = srs.GetName() != nullptr ? srs.GetName() : "";
  return forms;
}

ProjectionForms ProjectionOf(const Georeferencing& georeferencing) {
  if (georeferencing.pendingProjection) return georeferencing.pendingProjection->Get();
  return FormsOfWkt(georeferencing.projectionWkt, georeferencing.coordinateEpoch);
}

ProjectionForms ProjectionTextOf(const Georeferencing& georeferencing) {
  if (georeferencing.pendingProjection) return georeferencing.pendingProjection->Get();
  ProjectionForms forms;
  forms.ogcWkt = georeferencing.projectionWkt;
  forms.coordinateEpoch = georeferencing.coordinateEpoch;
  return forms;
}

std::shared_ptr<PendingProjection> PendingProjection::Start(std::function<bool(ProjectionForms&)> resolve,
                                                            std::function<ProjectionForms()> fallback) {
  std::shared_ptr<PendingProjection> pending(new PendingProjection);
  pending->fallback_ = std::move(fallback);
  if (!resolve) return pending;
  // The job keeps no raster alive: a raster closed before its turn needs no lookup.
  std::weak_ptr<PendingProjection> weak = pending;
  auto job = [weak, resolve = std::move(resolve)] {
    if (const std::shared_ptr<PendingProjection> waiting = weak.lock()) {
      if (!waiting->Begin()) return;
    } else {
      return;
    }
    ProjectionForms forms;
    bool resolved = false;
    try {
      resolved = resolve(forms);
    } catch (...) {
      resolved = false;
    }
    if (const std::shared_ptr<PendingProjection> waiting = weak.lock()) waiting->Finish(resolved, forms);
  };
  static ProjectionThread thread;
  if (!thread.Queue(job)) job();
  return pending;
}

bool PendingProjection::Begin() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stage_ != Stage::Queued) return false;
  stage_ = Stage::Running;
  return true;
}

void PendingProjection::Finish(bool resolved, ProjectionForms forms) {
  std::lock_guard<std::mutex> lock(mutex_);
  stage_ = Stage::Done;
  resolved_ = resolved;
  if (resolved) forms_ = std::move(forms);
  finished_.notify_all();
}

ProjectionForms PendingProjection::Get() const {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stage_ == Stage::Queued && fallback_) stage_ = Stage::Done;
  finished_.wait(lock, [this] { return stage_ == Stage::Done; });
  if (!resolved_ && fallback_) {
    forms_ = fallback_();
    resolved_ = true;
  }
  return forms_;
}

void PendingProjection::Abandon() {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = nullptr;
}

}  // namespace minihost
