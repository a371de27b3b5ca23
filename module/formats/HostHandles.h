#pragma once
// Owning wrappers of host lists and handles used by the save drivers.

#include "host/LayerStack.h"
#include "host/TtxtText.h"

namespace exportformats {

// Owns a host string list; deletes it with the host, discarding any report.
class TstrStringList {
 public:
  TstrStringList() = default;
  explicit TstrStringList(TstrStringListP list) : list_(list) {}
  TstrStringList(const TstrStringList&) = delete;
  TstrStringList& operator=(const TstrStringList&) = delete;
  ~TstrStringList() { Delete(); }

  TstrStringList& operator=(TstrStringListP list) {
    if (list != list_) {
      Delete();
      list_ = list;
    }
    return *this;
  }
  TstrStringListP Get() const { return list_; }

 private:
  void Delete();
  TstrStringListP list_ = nullptr;
};

// Owns a host layer stack; closes it (or deletes its structure) on destruction.
class TstkLayerStack {
 public:
  TstkLayerStack(TstkLayerStackH handle, bool close) : handle_(handle), close_(close) {}
  TstkLayerStack(const TstkLayerStack&) = delete;
  TstkLayerStack& operator=(const TstkLayerStack&) = delete;
  ~TstkLayerStack();

  TstkLayerStackH Get() const { return handle_; }
  // Closes the stack now, storing what it gathered; a failure stays in the
  // report behind error, and the wrapper no longer owns the handle.
  void Close(TerrErrorReportHandle error);

 private:
  TstkLayerStackH handle_;
  bool close_;
};

}  // namespace exportformats
