/*
 * Installs a GDAL error handler for the object's lifetime and queues what it receives. The
 * destructor removes that handler before raising the messages again, so they reach the handler
 * beneath instead of being queued once more.
 */
#include "WorkingFileMessages.h"

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // The search resumes after the inserted text, so a replacement that contains from cannot loop
  // forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

WorkingFileMessages::WorkingFileMessages(const std::string& workingPath, const std::string& output)
    : workingPath_(workingPath),
      workingName_(workingPath.substr(workingPath.find_last_of('/') + 1)),
      shown_("the working file of " + output) {
  CPLPushErrorHandlerEx(&Hold, this);
  // Debug messages go on to the program's handler as they come.
  CPLSetCurrentErrorHandlerCatchDebug(FALSE);
}

WorkingFileMessages::~WorkingFileMessages() {
  CPLPopErrorHandler();
  for (Message& message : held_) {
    // The path goes first because it contains the name; the other order would leave its directory
    // in front of the shown text.
    ReplaceAll(message.text, workingPath_, shown_);
    ReplaceAll(message.text, workingName_, shown_);
    CPLError(message.level, message.number, "%s", message.text.c_str());
  }
}

void CPL_STDCALL WorkingFileMessages::Hold(CPLErr level, CPLErrorNum number, const char* message) {
  auto* self = static_cast<WorkingFileMessages*>(CPLGetErrorHandlerUserData());
  self->held_.push_back({level, number, message != nullptr ? message : ""});
}
