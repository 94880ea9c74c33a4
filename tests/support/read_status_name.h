#pragma once
// ReadStatus by name, so that a failing table case prints which status it got.
#include <string>

#include "textio/list_read.h"

namespace mbs::testing {

inline std::string status_name(ReadStatus status) {
  switch (status) {
    case ReadStatus::ok: return "ok";
    case ReadStatus::end_of_file: return "end_of_file";
    case ReadStatus::conversion_error: return "conversion_error";
    case ReadStatus::syntax_error: return "syntax_error";
    case ReadStatus::short_line: return "short_line";
  }
  return "?";
}

}  // namespace mbs::testing
