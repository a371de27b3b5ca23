/*
 * Keeps the pending failures, the call log and the last statistics parameters in one process-wide
 * state behind one mutex. A test arms a failure by name; TakeAuxFault then logs each call reported
 * to it and hands out a matching failure once. Clearing the failures leaves the log as it is, and
 * clearing the log leaves the failures and the parameters.
 */
#include "minihost/testing/AuxControl.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

#include "minihost/sidefiles/AuxCallSeam.h"

namespace minihost {

namespace {

const char* const kFailableCalls[] = {"tint_GetInit",
                                      "tstk_LayerGetNames",
                                      "tstk_LayerStackOpen",
                                      "tstk_LayerStackClose",
                                      "tstk_LayerStackStructureDelete",
                                      "tstk_FileDestroy",
                                      "TransferGeoreferencing",
                                      "TransferStatisticsAndPyramids",
                                      "TransferAttributeTables",
                                      "TransferNonStandardObjects",
                                      "TransferBandNaming"};

struct AuxState {
  std::mutex mutex;
  std::map<std::string, std::wstring> faults;
  std::vector<std::string> calls;
  tamsor::raster::ParameterMap statisticsParameters;
};

AuxState& State() {
  static AuxState state;
  return state;
}

}  // namespace

// The name is checked before the state is touched, so a rejected one changes nothing. Arming a
// name again before its call replaces the message: two armings still fail one call, with the later
// message.
void FailNextAuxCall(const std::string& name, const std::wstring& message) {
  if (std::find(std::begin(kFailableCalls), std::end(kFailableCalls), name) == std::end(kFailableCalls)) {
    throw std::invalid_argument("No layer-stack call or transfer is named " + name);
  }
  std::lock_guard<std::mutex> lock(State().mutex);
  State().faults[name] = message;
}

void ClearAuxFaults() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().faults.clear();
}

std::vector<std::string> AuxCallLog() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().calls;
}

void ClearAuxCallLog() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().calls.clear();
}

tamsor::raster::ParameterMap LastStatisticsParameters() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().statisticsParameters;
}

// The call is logged whether or not it fails, and message is written only when the result is true.
// Finding and erasing happen under one lock, so two threads cannot take the same failure. After
// one arming of "tstk_LayerStackOpen", the first call with that name gets true and the second
// false.
bool seam::TakeAuxFault(const std::string& name, std::wstring& message) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().calls.push_back(name);
  auto found = State().faults.find(name);
  if (found == State().faults.end()) return false;
  message = found->second;
  State().faults.erase(found);
  return true;
}

void seam::RecordStatisticsParameters(const tamsor::raster::ParameterMap& parameters) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().statisticsParameters = parameters;
}

}  // namespace minihost
