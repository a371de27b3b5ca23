#pragma once
// The lines rasterexport writes to standard error: escaped, labelled with the
// input in a batch, and kept clear of the batch's progress line.

#include <cstdio>
#include <functional>
#include <string>

#include "Process.h"

// The text with every byte that is not printable UTF-8 text (control
// characters, bytes of no valid sequence) written as \xNN.
std::string Printable(const std::string& bytes);

// Every line written to standard error goes through here, one at a time. In a
// batch each line starts with the name of the input that the calling thread
// is saving (see InputLabel).
void PrintLine(const std::string& line);

// While one exists, lines printed on this thread, and GDAL's messages of the
// work done for it on other threads, start with "<input>: ".
class InputLabel {
 public:
  explicit InputLabel(const std::string& input);
  InputLabel(const InputLabel&) = delete;
  InputLabel& operator=(const InputLabel&) = delete;

 private:
  SaveLabel label_;
};

// Called, under the lock that orders the lines, before and after a line is
// written: the batch progress line clears itself and redraws (empty: nothing).
void SetLineGuard(std::function<void()> before, std::function<void()> after);

// GDAL's own warnings and debug messages are printed as lines like any other;
// its failures come back from the calls that failed and are reported there.
void RouteGdalMessages();

// The host's log warnings (the module's among them) are printed as lines
// like any other, as "WARNING: <message>".
void RouteHostWarnings();
