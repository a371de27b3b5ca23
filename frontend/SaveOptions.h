#pragma once
// What a save needs, however a front end was asked for it: the format, the
// module's parameters, host preferences and the rewrite of a written JPEG.
// rasterexport fills it from its command line, the GDAL plug-in from the
// creation options.

#include <string>
#include <vector>

#include "host/CreatableGridCoverageFormat.h"

// How a written JPEG is rewritten, losslessly, before it is committed.
enum class JpegRewrite {
  None,              // the file stays as the encoder wrote it
  OptimizedHuffman,  // one sequential scan with Huffman tables made for the file
  Progressive,       // libjpeg's standard progressive scans, optimised tables
};

struct SaveOptions {
  std::string format;  // a name or keyword of a format; empty: from the output's extension
  tamsor::raster::ParameterMap parameters;
  struct Preference {
    std::string category;  // empty: the chosen format's category (-co WORLDFILE)
    std::string key, value;
    std::string where;     // the option that gave it, for messages
    bool implied = false;  // create_prj_file off because of -co WORLDFILE=NO: -co PRJFILE overrides it
  };
  std::vector<Preference> preferences;
  std::vector<std::string> preferenceFiles;  // INI files, read before preferences
  JpegRewrite rewrite = JpegRewrite::None;   // -co OPTIMIZE, -co PROGRESSIVE
  std::string rewriteWhere;                  // the option that chose it
  // What the source holds that goes into the file itself (-co WRITE_ICC, EXIF, XMP) and -co COMMENT.
  bool writeIcc = true, writeExif = true, writeXmp = true;
  std::string comment;
};

// One creation option KEY=VALUE into options: a key of the creation option
// table (CreationOptions.h), any other key a save parameter. where names the
// option in messages ("-co QUALITY=abc"). False with a message when it is
// malformed or its value is not one the option takes.
bool ApplyCreationOption(const std::string& text, const std::string& where, SaveOptions& options,
                         std::string& message);

// A save parameter from its text (see ParameterValueFromText).
void SetSaveParameter(const std::string& key, const std::string& value, SaveOptions& options);

// A parameter value from its text: digits → unsigned long, true/false → bool, else the text.
boost::any ParameterValueFromText(const std::string& text);

// Statistics in the .aux.xml (the default) or not (--no-stats, -co STATISTICS=NO).
void SetStatistics(bool wanted, SaveOptions& options);
bool StatisticsWanted(const SaveOptions& options);
