/*
 * Forwards the JPEG format's logging to the log channel shared by the module.
 */
#include "formats/JfifLog.h"

#include "writers/ModuleLog.h"

boost::shared_ptr<TamsorLog::Log> JfifLogChannel() { return ModuleLogChannel(); }

void LogValidationWarning(const std::wstring& message) { LogModuleWarning(message); }
