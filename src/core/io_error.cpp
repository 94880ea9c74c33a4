/*
 * Turns an error code, a unit and a path into one diagnostic line, which is either thrown as an
 * IoError through fail_io or, for the output conversion warning, printed while the run goes on.
 * Templates and codes meet in io_error_text, so both routes word an error alike.
 */
#include "core/io_error.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace mbs {
namespace {

const char* error_template(IoErrorCode code) {
  switch (code) {
    case IoErrorCode::write_error: return "error during write, unit %d, file %s";
    case IoErrorCode::end_of_file: return "end-of-file during read, unit %d, file %s";
    case IoErrorCode::file_not_found: return "file not found, unit %d, file %s";
    case IoErrorCode::open_failure: return "open failure, unit %d, file %s";
    case IoErrorCode::read_error: return "error during read, unit %d, file %s";
    case IoErrorCode::corrupt_compressed: return "corrupt or truncated compressed data, unit %d, file %s";
    case IoErrorCode::out_of_memory: return "insufficient virtual memory";
    case IoErrorCode::list_syntax: return "list-directed I/O syntax error, unit %d, file %s";
    case IoErrorCode::format_mismatch: return "format/variable-type mismatch, unit %d, file %s";
    case IoErrorCode::format_syntax: return "syntax error in format, unit %d, file %s";
    case IoErrorCode::output_conversion: return "output conversion error, unit %d, file %s";
    case IoErrorCode::input_conversion: return "input conversion error, unit %d, file %s";
    case IoErrorCode::too_much_data: return "input statement requires too much data, unit %d, file %s";
    case IoErrorCode::already_allocated: return "allocatable array is already allocated";
    case IoErrorCode::size_overflow: return "Cannot allocate array - overflow on array size calculation.";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "unknown I/O error, unit %d, file %s";
}

}  // namespace

// Fills the template by hand in one pass, so a percent sign inside the path is copied as it
// stands. Code 24 with unit 4 and path /a/b gives "error 24: end-of-file during read, unit 4, file
// /a/b".
std::string io_error_text(IoErrorCode code, int unit, std::string_view path) {
  std::string text = "error " + std::to_string(static_cast<int>(code)) + ": ";
  std::string_view pattern = error_template(code);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
      text += std::to_string(unit);
      ++i;
    } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      text += path;
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

IoError::IoError(IoErrorCode code, int unit, std::string_view path, int os_error)
    : std::runtime_error(io_error_text(code, unit, path)), code_(code), os_error_(os_error) {}

// Zero means that no system call failed, and strerror would still return words for it.
std::string IoError::os_reason() const { return os_error_ == 0 ? std::string() : std::strerror(os_error_); }

void fail_io(IoErrorCode code, int unit, std::string_view path, int os_error) {
  throw IoError(code, unit, path, os_error);
}

// Unit 0 and the empty path stay unseen only with templates that have no placeholders.
void fail_io(IoErrorCode code) { throw IoError(code, 0, ""); }

void warn_output_conversion(int unit, std::string_view path) {
  std::string line = "marker_backsolve: " + io_error_text(IoErrorCode::output_conversion, unit, path) + "\n";
  // Flushing first puts the output already buffered ahead of the warning when both streams go to
  // one place.
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
}

std::string full_path(std::string_view file_name) {
  if (!file_name.empty() && file_name.front() == '/') return std::string(file_name);
  char cwd[4096];
  // Without a working directory, the name as given still serves the diagnostic.
  if (getcwd(cwd, sizeof cwd) == nullptr) return std::string(file_name);
  std::string path = cwd;
  // In the root directory cwd already ends in a slash.
  if (path.back() != '/') path += '/';
  path += file_name;
  return path;
}

}  // namespace mbs
