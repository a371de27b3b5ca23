#pragma once
// GDAL's messages about the working file of a Create()d dataset name what the
// user knows: while one exists, the messages GDAL raises on this thread are
// held, and raised again when it ends, in order, with the working file's path
// or name shown as "the working file of OUTPUT".

#include <cpl_error.h>

#include <string>
#include <vector>

class WorkingFileMessages {
 public:
  WorkingFileMessages(const std::string& workingPath, const std::string& output);
  WorkingFileMessages(const WorkingFileMessages&) = delete;
  WorkingFileMessages& operator=(const WorkingFileMessages&) = delete;
  ~WorkingFileMessages();

 private:
  static void CPL_STDCALL Hold(CPLErr level, CPLErrorNum number, const char* message);

  struct Message {
    CPLErr level;
    CPLErrorNum number;
    std::string text;
  };
  std::string workingPath_, workingName_, shown_;
  std::vector<Message> held_;
};
