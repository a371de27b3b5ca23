/*
 * Turns messages from GDAL, the host and the program into single escaped lines on standard error.
 * The callbacks end in PrintLine, which adds the current save's label and writes under lineMutex,
 * between the two guard functions.
 */
#include "Messages.h"

#include <cpl_error.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include "Text.h"

namespace {

std::mutex lineMutex;
std::function<void()> guardBefore, guardAfter;

// The length of the valid UTF-8 sequence of a printable character at text[i], 0 when there is none.
size_t PrintableSequence(const std::string& text, size_t i) {
  uint32_t code = 0;
  const size_t length = Utf8SequenceAt(text, i, code);
  // Control characters here are those below 0x20, DEL (0x7F) and 0x80 to 0x9F.
  const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
  return control ? 0 : length;
}

// GDAL repeats a warning for every block it reads; each is shown once per
// input. Debug messages (CPL_DEBUG) are all shown.
void CPL_STDCALL PrintGdalMessage(CPLErr level, CPLErrorNum, const char* message) {
  if (message == nullptr) return;
  if (level == CE_Debug) PrintLine(message);
  if (level != CE_Warning) return;
  static std::mutex seenMutex;
  // Never deleted, so a warning that arrives during program exit still finds a live set.
  static std::set<std::pair<std::string, std::string>>* seen =
      new std::set<std::pair<std::string, std::string>>;
  {
    // This lock ends before PrintLine runs, so it is never held together with lineMutex.
    std::lock_guard<std::mutex> lock(seenMutex);
    if (!seen->emplace(CurrentSaveLabel(), message).second) return;
  }
  PrintLine(std::string("WARNING: ") + message);
}

}  // namespace

std::string Printable(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = PrintableSequence(bytes, i);
    if (length > 0) {
      out.append(bytes, i, length);
      i += length;
    } else {
      // Only one byte is consumed, and decoding resumes at the next. A newline, 0x0A, becomes
      // \x0A, which keeps each message on one line.
      const uint8_t byte = static_cast<uint8_t>(bytes[i++]);
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
  }
  return out;
}

void PrintLine(const std::string& line) {
  const std::string& label = CurrentSaveLabel();
  const std::string text = (label.empty() ? "" : Printable(label) + ": ") + Printable(line) + "\n";
  // The guards run with this non-recursive mutex held, so neither may call PrintLine or
  // SetLineGuard.
  std::lock_guard<std::mutex> lock(lineMutex);
  if (guardBefore) guardBefore();
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  if (guardAfter) guardAfter();
}

InputLabel::InputLabel(const std::string& input) : label_(input) {}

void SetLineGuard(std::function<void()> before, std::function<void()> after) {
  std::lock_guard<std::mutex> lock(lineMutex);
  guardBefore = std::move(before);
  guardAfter = std::move(after);
}

void RouteGdalMessages() { ::RouteGdalMessages(PrintGdalMessage); }

void RouteHostWarnings() {
  ::RouteHostWarnings([](const std::string& message) { PrintLine("WARNING: " + message); });
}
