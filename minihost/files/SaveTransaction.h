#pragma once
// A save as one transaction over its output set.
//
// Every file a save creates (the image, the world file, the projection file,
// the .aux.xml, and files other writers create through PendingPathFor) is
// written under a unique temporary name in the directory of its final name
// (see OutputSet), through a descriptor of that directory opened once
// (created exclusively, never through a link, with the mode a new file gets
// under the umask, or the mode of the file it replaces) and locked by its
// writer until the save ends, so that a later save can tell and remove the
// temporaries of a save that died. When SaveAs returns true the set is
// committed (SetCommit.h): synced, exchanged with the older files under a
// lock on every directory it touches, the side files of an earlier export
// under the same name that this save did not write moved aside, undone on
// any failure. When SaveAs returns false or raises, the set is discarded and
// every file that existed before is left as it was. An output that has the
// name of one of its own side files is refused before SaveAs is called.
//
// While a save is open on a thread, that thread's file layer, world- and
// projection-file writers and auxiliary store read and write the pending
// files; removing a file (tfio_FileUnlink, tstk_FileDestroy) only withdraws
// this save's pending file: nothing on disk is removed before the commit.
// Saves on other threads are independent. SaveAs called without a save open
// writes its files directly, as the host's calls describe them.
//
// Outputs that are not regular files (devices, FIFOs) are written straight
// into; such a save writes no side files and removes nothing.

#include <boost/shared_ptr.hpp>
#include <functional>
#include <string>

#include "host/CreatableGridCoverageFormat.h"

namespace minihost {

// format.SaveAs(source, uri, parameters) inside a save transaction: commits
// on true, discards on false or an exception (which passes on). False also
// when the commit fails (SaveFailureReason says why). beforeCommit, when
// given, runs after SaveAs returned true, with the save still open, so that
// what it rewrites through the file layer is part of the set; an exception
// from it discards the set too.
bool SaveAsTransaction(tamsor::raster::CreatableGridCoverageFormat& format,
                       boost::shared_ptr<tgrid::GriddedDataSource>& source, const urilib::URI& uri,
                       const tamsor::raster::ParameterMap& parameters,
                       const std::function<void()>& beforeCommit = std::function<void()>());

// For a writer that creates a file of the save by its own means (not through
// tfio_fopen): adds finalPath to the current save's set and returns the
// temporary path to create instead (it does not exist yet); the file is
// renamed to finalPath or removed with the rest of the set. Outside a save,
// finalPath itself. Empty when the save writes no side files (its output is
// a device or a FIFO): then nothing is to be written. Raises TerrError naming
// finalPath and the reason when it cannot join the set (a directory or a
// write-protected file at finalPath, a name too long, ...).
std::wstring PendingPathFor(const std::wstring& finalPath);

// "<path>: <system's reason>" of the first file that failed on this thread
// since the last save began (opening, writing, closing, committing); empty
// when none did.
std::wstring SaveFailureReason();

// SIGINT, SIGTERM, SIGHUP and SIGPIPE discard every open save's pending files
// and then end the process with the signal's default action; a second one
// meanwhile waits for that. SIGXFSZ makes the file layer's next write fail
// with "File too large", so the save fails and is discarded. The signals are
// held back while a set is committed; the host's worker threads block them.
// Installed only for the signals whose action is still the default: one the
// program ignores (nohup, trap '' INT) or handles itself (Python's SIGINT)
// stays the program's. A forked child removes none of its parent's files.
// beforeEnd, when given, runs once the pending files are gone, just before the
// process ends: in a signal handler, so it may only call async-signal-safe
// functions (write(2) a closing line, say).
void HandleSaveSignals(void (*beforeEnd)() = nullptr);

}  // namespace minihost
