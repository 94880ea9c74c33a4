#pragma once
// Fatal and non-fatal I/O diagnostics. A failure that no reader handles ends the run with
// one line on standard error naming the error, the unit and the file's full path.
#include <stdexcept>
#include <string>
#include <string_view>

namespace mbs {

// The diagnostics the program's files and memory can provoke, by their fixed numbers.
enum class IoErrorCode : int {
  write_error = 38,           // "error during write, unit %d, file %s" (full disk, lost file)
  end_of_file = 24,           // "end-of-file during read, unit %d, file %s"
  file_not_found = 29,        // "file not found, unit %d, file %s"
  open_failure = 30,          // "open failure, unit %d, file %s"
  read_error = 39,            // "error during read, unit %d, file %s"
  corrupt_compressed = 40,    // "corrupt or truncated compressed data, unit %d, file %s" (gzip, zstd)
  out_of_memory = 41,         // "insufficient virtual memory"
  list_syntax = 59,           // "list-directed I/O syntax error, unit %d, file %s"
  format_mismatch = 61,       // "format/variable-type mismatch, unit %d, file %s"
  format_syntax = 62,         // "syntax error in format, unit %d, file %s"
  output_conversion = 63,     // "output conversion error, unit %d, file %s" (a warning on the console)
  input_conversion = 64,      // "input conversion error, unit %d, file %s"
  too_much_data = 67,         // "input statement requires too much data, unit %d, file %s"
  already_allocated = 151,    // "allocatable array is already allocated"
  size_overflow = 179,        // "Cannot allocate array - overflow on array size calculation."
};

// The diagnostic text with %d and %s filled in (unit and path unused by 41, 151, 179).
std::string io_error_text(IoErrorCode code, int unit, std::string_view path);

// Thrown for a fatal I/O failure; main() prints what() on standard error, then the
// system's reason on a line of its own when there is one, and exits with
// ExitStatus::io_failure.
class IoError : public std::runtime_error {
 public:
  // os_error: the errno of the system call that failed, or 0 when the fault is in the
  // file's content (or the diagnostic itself already says it, as "file not found" does).
  IoError(IoErrorCode code, int unit, std::string_view path, int os_error = 0);
  IoErrorCode code() const { return code_; }
  int os_error() const { return os_error_; }
  // The system's words for os_error ("No space left on device"), or empty.
  std::string os_reason() const;

 private:
  IoErrorCode code_;
  int os_error_;
};

[[noreturn]] void fail_io(IoErrorCode code, int unit, std::string_view path, int os_error = 0);
[[noreturn]] void fail_io(IoErrorCode code);  // 41, 151, 179: no unit involved

// Error 63 on the console: a field too narrow for its value was written as asterisks. One
// line on standard error; the run goes on. (On a file it is a failure.)
void warn_output_conversion(int unit, std::string_view path);

// Absolute form of a file name relative to the working directory, for diagnostics.
std::string full_path(std::string_view file_name);

}  // namespace mbs
