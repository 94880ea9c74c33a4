#pragma once
// A text file open for writing on a unit number, with a large reused buffer.
//
// Output files are written to a temporary file beside the target, and at close() handed
// over to wait for the end of the run, when publish_outputs() renames all of them into
// place together (core/pending_outputs.h): an interrupted or failed run never leaves a
// half-written file under the final name, nor one file of its own beside an earlier
// run's others. A file that receives no line ends up empty. A name that is a
// symbolic link is written at the link's target (core/temporary_files.h says how the
// temporaries are cleaned up after a signal or a killed run). The log is written in
// place (it starts empty in every run) and the console is standard output, flushed at
// every line so that progress lines appear as they happen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/arrays.h"
#include "core/io_error.h"

namespace mbs {

class OutputUnit {
 public:
  enum class Mode {
    replace_atomically,  // output files: temporary file, renamed over the target when the run publishes
    truncate_in_place,   // the log: emptied at open, written as the run goes
  };

  OutputUnit(int unit_number, std::string_view file_name, Mode mode = Mode::replace_atomically);
  // Destroying an unclosed unit (the run is ending on an error) drops the temporary file
  // of an atomic unit, leaving any earlier file of that name intact.
  ~OutputUnit();
  OutputUnit(const OutputUnit&) = delete;
  OutputUnit& operator=(const OutputUnit&) = delete;

  // Unit 6, standard output.
  static OutputUnit& console();

  int number() const { return number_; }
  const std::string& path() const { return path_; }
  // The name as the writer gave it ("1/ase10000.sol"), for the lines that explain a failure.
  const std::string& name() const { return name_; }
  bool is_console() const { return is_console_; }
  // Lines ended so far by write_line() and end_line() (a text that holds line ends of its
  // own counts once): the line a formatted write is at.
  std::int64_t lines_written() const { return lines_written_; }

  // Appends one line and its terminator.
  void write_line(std::string_view line);
  // Low-level append for writers that format straight into the buffer: reserve() returns
  // room for at least n characters, commit() takes the end of what was written there.
  char* reserve(std::size_t n);
  void commit(char* end);
  // Ends the current line (appends the terminator; flushes the console).
  void end_line();

  void flush();
  // Flushes, closes, and for an atomic unit hands the temporary file over for publication
  // at the end of the run. Any failure (full disk, lost directory, a folder in the
  // target's place) is error 38 on this unit, and drops the temporary.
  void close();

  // Error 63 on the console (asterisks were written); the run goes on. On a file it is a
  // failure (textio/list_write.h: fail_output_conversion).
  void warn_output_conversion() const { mbs::warn_output_conversion(number_, path_); }

 private:
  OutputUnit();  // the console
  void write_all(const char* data, std::size_t size);  // error 38 on failure
  void drop_temporary() noexcept;
  void release_lock() noexcept;

  int number_;
  std::string path_;         // full path of the name given, as diagnostics print it
  std::string name_;         // the name given
  std::string target_path_;  // path_ with its symbolic links followed: what the rename replaces (atomic units)
  std::string temp_path_;    // full path of the temporary file (atomic units)
  int temp_slot_ = -1;       // the temporary's entry in the signal handler's list, or -1
  int lock_fd_ = -1;         // a second descriptor of the temporary, holding its lock until it is renamed or removed
  int fd_ = -1;
  bool is_console_ = false;
  bool flush_each_line_ = false;  // the console and the log: lines appear as written
  bool closed_ = false;
  bool reader_gone_ = false;  // the console: standard output was closed by its reader; lines are dropped
  Array1<char> buffer_;  // a file's 1 MiB in a huge page: 256 fresh small pages cost ~3 ms
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::int64_t lines_written_ = 0;
};

}  // namespace mbs
