/*
 * Wraps a ScratchFile, created in the constructor and owned until destruction.
 */
#include "WorkingFile.h"

#include "minihost/files/ScratchFile.h"

WorkingFile::WorkingFile(const std::string& output, const std::vector<std::string>& companionSuffixes)
    : file_(new minihost::ScratchFile(output, companionSuffixes)) {}

// Defined here because unique_ptr needs the complete ScratchFile to delete it.
WorkingFile::~WorkingFile() = default;

const std::string& WorkingFile::Path() const { return file_->Path(); }
