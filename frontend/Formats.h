#pragma once
// The output formats: the module's two format classes, the names -of (and a
// driver) accepts for them, their file extension and preference category.

#include <memory>
#include <string>
#include <vector>

#include "host/CreatableGridCoverageFormat.h"

struct OutputFormat {
  const char* name;                // "JPEG", "PNG"
  std::vector<std::string> names;  // accepted by -of besides the format's keywords
  const char* extension;           // of the files a batch writes
  const wchar_t* preferenceCategory;
  std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> (*create)();
};

const std::vector<OutputFormat>& OutputFormats();

// The format that -of NAME means: one of its names or keywords, in any case. Null when none.
const OutputFormat* FormatNamed(const std::string& name);

// JPEG for .jpg .jpeg .jfif, PNG for .png (any case); null otherwise.
const OutputFormat* FormatFromExtension(const std::string& path);

// The Min and Max that format declares for its unsigned long parameter name;
// false when it declares no such parameter.
bool ParameterBounds(const OutputFormat& format, const std::wstring& name, unsigned long& min,
                     unsigned long& max);

// True when definition's values are unsigned long (the host's type 2).
bool TakesUnsignedLong(const tamsor::raster::CreatableGridCoverageFormat::ParameterDefinition& definition);

// Every name -of accepts, for messages: "JPEG, JFIF, JPG, PNG".
std::string AcceptedFormatNames();
