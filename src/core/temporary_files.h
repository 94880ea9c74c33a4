#pragma once
// The temporary files that output files are written to before they are renamed into place,
// and the signals that must not leave them behind.
//
// A temporary is named ".<name>.tmp.<pid>[.<n>]" beside its target, and its writer holds
// an exclusive flock on it for as long as it exists. While it exists its path also sits in
// a list that a signal handler can read without allocating: on SIGINT, SIGTERM or SIGHUP
// the handler unlinks every listed path, then removes the listed folders that the run
// made (those left empty), then ends the process by the same signal with its default
// action, so that the caller sees the usual status. SIGKILL cannot be
// caught: the kernel drops the dead writer's lock, and the next run that writes the same
// target removes every temporary of it that nobody holds. The lock, not the pid, tells
// an abandoned file from a live one, because pids repeat (a container's run is often
// pid 1 every time) and differ between hosts sharing a directory.
#include <string>

namespace mbs {

// The temporary's path for `target` (a full path); attempt > 0 gives the next name when a
// file of the first one already exists.
std::string temporary_path(const std::string& target, int attempt);

// Takes the writer's lock on a temporary just created; false if the file system refuses
// it (the file is then still written, only not told apart from an abandoned one).
bool hold_temporary(int fd) noexcept;

// Removes the temporaries of `target` that no writer holds: those of killed runs.
void remove_abandoned_temporaries(const std::string& target) noexcept;

// Lists `path` for removal on a signal, before the file is created; returns a slot for
// forget_temporary, or -1 when the path is longer than PATH_MAX or memory runs out (the
// file is then left to the next run). The list grows as the run needs.
int remember_temporary(const std::string& path) noexcept;
// Lists a folder the run has just made, for removal on a signal when it is empty.
int remember_new_folder(const std::string& path) noexcept;
// Takes the slot off the list once the temporary is renamed or removed, or the folder is
// kept; -1 is ignored.
void forget_temporary(int slot) noexcept;

// SIGINT, SIGTERM and SIGHUP (unless the run was started with it ignored, as nohup does)
// remove the listed temporaries and end the process by the signal. SIGPIPE and SIGXFSZ
// are ignored, so that a standard output closed by its reader (EPIPE) and a file growing
// past the file-size limit (EFBIG) show up as failed writes instead of killing the run.
void install_signal_handling();

}  // namespace mbs
