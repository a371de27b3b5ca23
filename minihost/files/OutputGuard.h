#pragma once
// Checks made before a save from a file writes anything.

#include <sys/types.h>

#include <string>
#include <vector>

namespace minihost {

// The files on disk that hold some inputs, by device and inode: each input
// (a UTF-8 name) itself, every file GDAL lists for it, and the files behind
// GDAL's virtual paths (/vsizip/, /vsigzip/, /vsitar/, /vsisubfile/, ...,
// chained too).
class InputFiles {
 public:
  void Add(const std::string& input);
  // The name of the input file that path (UTF-8) is, also through a hard or
  // symbolic link, or another spelling that the file system folds to it
  // (exFAT, FAT); empty when it is none of them.
  std::string Holding(const std::string& path) const;

 private:
  struct File {
    dev_t device;
    ino_t inode;
    std::string name;
  };
  std::vector<File> files_;
};

// True when the UTF-8 paths a and b name one file: the same device and
// inode, or names in one directory that differ in case alone where the file
// system folds them together (its inode numbers may differ by spelling).
bool SameFile(const std::string& a, const std::string& b);

// True when directory's file system takes names that differ in case alone
// for one name (tried with a short-lived file of ours in it).
bool FoldsCase(const std::string& directory);

// False with a message naming both files when a file of the output set of a
// save to output (see OutputSet) is one of inputs' files; also when a name of
// that set is too long to be created, or the output has the name of one of
// its own side files. Nothing is written.
bool CheckOutputSet(const InputFiles& inputs, const std::wstring& output, std::wstring& message);
// The same for a save from the single input.
bool CheckOutputSet(const std::string& input, const std::wstring& output, std::wstring& message);

}  // namespace minihost
