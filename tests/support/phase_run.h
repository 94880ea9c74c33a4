#pragma once
// Running one phase (or the whole driver) in the test process: standard output and error
// captured, and however the phase ends, recorded rather than thrown. A stop's console
// lines are appended to the captured output as main() would print them, so a test compares
// the whole console text of a stop as it would appear. Whatever the phase throws, the
// captured streams are given back before run_phase returns, so one faulty phase fails its
// own test instead of leaving the rest of the binary writing into a capture. A phase that
// completes publishes its outputs, as a successful run does at its end.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "core/io_error.h"
#include "core/pending_outputs.h"
#include "core/run_stop.h"
#include "support/run_program.h"

namespace mbs::testing {

enum class PhaseEnd { completed, stopped, io_error, other };

inline const char* end_name(PhaseEnd end) {
  switch (end) {
    case PhaseEnd::completed: return "completed";
    case PhaseEnd::stopped: return "stopped";
    case PhaseEnd::io_error: return "io_error";
    case PhaseEnd::other: return "other";
  }
  return "?";
}
inline std::ostream& operator<<(std::ostream& os, PhaseEnd end) { return os << end_name(end); }

struct PhaseRun {
  PhaseEnd end = PhaseEnd::completed;
  std::optional<IoErrorCode> error;  // io_error only: the diagnostic's number
  std::string message;               // stopped: the stop's lines, each ended by "\n"; io_error, other: what()
  std::string out;                   // standard output, timings masked; a stop's lines at its end
  std::string raw_out;               // the same with the timings as printed
  std::string err;                   // standard error
};

// The whole outcome, for a failing expectation's message.
inline std::ostream& operator<<(std::ostream& os, const PhaseRun& run) {
  os << "end " << run.end;
  if (run.error) os << " (error " << static_cast<int>(*run.error) << ")";
  return os << "\n--- message:\n" << run.message << "\n--- out:\n" << run.out << "--- err:\n" << run.err;
}

namespace detail {

// Standard output and error captured from construction; take() ends the capture and
// returns both. The destructor ends a capture not yet taken.
class StreamCapture {
 public:
  StreamCapture() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  ~StreamCapture() {
    if (!taken_) take();
  }
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  std::pair<std::string, std::string> take() {
    taken_ = true;
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    return {std::move(out), std::move(err)};
  }

 private:
  bool taken_ = false;
};

}  // namespace detail

template <class Phase>
PhaseRun run_phase(Phase&& phase) {
  PhaseRun run;
  std::string stop_lines;
  {
    detail::StreamCapture capture;
    try {
      // A phase that completes publishes what it wrote, as the run does at its end; one
      // that throws publishes nothing.
      try {
        phase();
        publish_outputs();
      } catch (...) {
        discard_outputs();
        throw;
      }
    } catch (const RunStop& stop) {
      run.end = PhaseEnd::stopped;
      for (const std::string& line : stop.lines()) stop_lines += line + "\n";
      run.message = stop_lines;
    } catch (const IoError& error) {
      run.end = PhaseEnd::io_error;
      run.error = error.code();
      run.message = error.what();
    } catch (const std::exception& error) {
      run.end = PhaseEnd::other;
      run.message = error.what();
    } catch (...) {
      run.end = PhaseEnd::other;
      run.message = "an exception of a type other than std::exception";
    }
    auto [out, err] = capture.take();
    run.raw_out = out + stop_lines;
    run.out = mask_timings(run.raw_out);
    run.err = std::move(err);
  }
  return run;
}

// The masked end line of a progress step.
inline std::string done_line(const std::string& message) {
  return "               <cpu> (              <wall>)s  : " + message + "\n";
}

// A scratch directory that is the working directory while it lives.
class WorkingScratchDir : public ScratchDir {
 public:
  WorkingScratchDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~WorkingScratchDir() { std::filesystem::current_path(previous_); }

  // The full path by which diagnostics name a file here.
  std::string full_path(const std::string& name) const { return (std::filesystem::canonical(path()) / name).string(); }

 private:
  std::filesystem::path previous_;
};

}  // namespace mbs::testing
