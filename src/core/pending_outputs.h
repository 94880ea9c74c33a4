#pragma once
// The outputs of a run wait, written in full and closed, under their temporary names until
// the run has succeeded; then one step renames them all into place. A run that stops, fails
// or is interrupted therefore publishes nothing of its own: a folder never holds a new
// SNP-effects.txt beside an earlier run's GEBVs.txt. The log is the exception (it is
// written in place, see textio/output_unit.h).
//
// A waiting temporary stays on the signal list (core/temporary_files.h) and keeps its
// writer's lock, so that an interrupted run removes it and a parallel run does not take it
// for abandoned. Folders that the run made for its outputs are listed too, and removed
// again when the run publishes nothing. Everything here runs on the main thread.
#include <string>

namespace mbs {

// A closed temporary and the name it is to be published under.
struct PendingOutput {
  std::string temporary;  // full path of the written file
  std::string target;     // full path it is renamed to (symbolic links followed)
  int unit = 0;           // for the diagnostic of a failed rename
  std::string path;       // the name diagnostics print
  int slot = -1;          // its entry on the signal list, or -1
  int lock_fd = -1;       // the descriptor holding its lock, or -1
};

// Takes the temporary over until publish_outputs() or discard_outputs(). Beyond a few
// hundred waiting files the lock's descriptor is given up (the file is then only not told
// apart from an abandoned one), so that the run never runs short of descriptors.
void await_publication(PendingOutput output);

// Lists a folder made for this run's outputs (by mkdir, just now): it is removed again,
// if empty, when the run publishes nothing.
void note_new_folder(const std::string& path);

// Renames every waiting temporary over its target, in the order they were handed over,
// and keeps the new folders. A rename that fails is error 38 on that file's unit; the
// temporaries after it are removed (those before it are in place already).
void publish_outputs();

// Removes every waiting temporary, then the new folders that are empty: the run failed.
void discard_outputs() noexcept;

// How many temporaries are waiting.
std::size_t outputs_awaiting_publication() noexcept;

}  // namespace mbs
