#pragma once
// Running one input phase in-process, inside a scratch directory, with its console lines
// captured and its end (a stop on inconsistent input, an I/O failure) recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/run_stop.h"
#include "support/run_program.h"
#include "core/io_error.h"

namespace mbs::testing {

// A scratch directory that is the working directory while it lives.
class WorkingScratchDir : public ScratchDir {
 public:
  WorkingScratchDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~WorkingScratchDir() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

struct PhaseResult {
  std::string out;                    // standard output
  bool stopped = false;               // ended by stop_run()
  std::optional<IoErrorCode> error;   // ended by an I/O failure
  std::string error_text;             // its diagnostic
};

inline PhaseResult run_phase(const std::function<void()>& phase) {
  PhaseResult result;
  ::testing::internal::CaptureStdout();
  try {
    phase();
  } catch (const RunStop&) {
    result.stopped = true;
  } catch (const IoError& error) {
    result.error = error.code();
    result.error_text = error.what();
  }
  result.out = ::testing::internal::GetCapturedStdout();
  return result;
}

}  // namespace mbs::testing
