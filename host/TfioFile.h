#pragma once
// Host file layer and file-name service. Paths are wide strings.
// The minimal host implements it in minihost/files/TfioFile.cpp, and minihost/base/FileNames.cpp (the
// file-name service).

#include <cstddef>
#include <cstdint>

#include "TerrException.h"

struct tfio_File;  // opaque

extern "C" {
tfio_File* tfio_fopen(const wchar_t* path, const char* mode);
size_t tfio_fwrite(const void* data, size_t size, size_t count, tfio_File* file);
int64_t tfio_ftello(tfio_File* file);
int tfio_fseeko(tfio_File* file, int64_t offset, int origin);
int tfio_fclose(tfio_File* file);

// Non-zero when something exists at path.
int tfio_FileExists(const wchar_t* path, TerrErrorReportHandle error);
// Non-zero when path names a regular file.
int tfio_FileIsRegular(const wchar_t* path, TerrErrorReportHandle error);
// 0 on success.
int tfio_FileUnlink(const wchar_t* path, TerrErrorReportHandle error);

// Parts of a file name, combined by bitwise or.
enum { TFNP_DRIVE = 1, TFNP_DIRECTORY = 2, TFNP_BASE = 4, TFNP_VERSION = 8, TFNP_EXTENSION = 16 };
// A new string with the selected parts of name (15: everything but the extension).
wchar_t* tfnp_FileNameGet(const wchar_t* name, int parts, int reserved, TerrErrorReportHandle error);
}
