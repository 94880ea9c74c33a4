// marker_backsolve: back-solves SNP effects from a genomic evaluation and recomputes
// breeding values. It runs in the current directory; see --help (app/options.cpp).
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exit_status.h"
#include "app/options.h"
#include "app/run_driver.h"
#include "app/run_end.h"
#include "core/run_state.h"
#include "core/io_error.h"
#include "core/temporary_files.h"
#include "textio/output_unit.h"

namespace {

int finish(mbs::ExitStatus status) {
  std::fflush(stdout);
  return static_cast<int>(status);
}

// An early end: the console lines come first, then the log is flushed and closed so that
// the warnings written so far remain. A log that cannot be closed any more changes nothing
// about how the run ended.
void end_early(std::unique_ptr<mbs::OutputUnit>& open_log) {
  mbs::OutputUnit::console().flush();
  if (!open_log) return;
  try {
    std::unique_ptr<mbs::OutputUnit> log = std::move(open_log);
    log->close();
  } catch (const mbs::IoError&) {
  }
}

void report_failure(std::string_view text) {
  std::fprintf(stderr, "marker_backsolve: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace

int main(int argc, char** argv) {
  using mbs::ExitStatus;
  mbs::install_signal_handling();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const mbs::CommandLine command_line = mbs::parse_command_line(arguments);
  switch (command_line.action) {
    case mbs::CommandLine::Action::help:
      std::fputs(mbs::kUsage, stdout);
      return finish(ExitStatus::complete);
    case mbs::CommandLine::Action::version:
      std::fputs("marker_backsolve " MBS_VERSION "\n", stdout);
      return finish(ExitStatus::complete);
    case mbs::CommandLine::Action::refuse:
      report_failure(command_line.refusal);
      return finish(ExitStatus::bad_usage);
    case mbs::CommandLine::Action::run:
      break;
  }

  mbs::RunState state;
  state.options = command_line.options;
  std::unique_ptr<mbs::OutputUnit> log;
  try {
    mbs::run_marker_backsolve(state, log);
  } catch (...) {
    const mbs::RunEnd end = mbs::run_end_of(std::current_exception());
    for (const std::string& line : end.console_lines) mbs::OutputUnit::console().write_line(line);
    end_early(log);
    if (!end.diagnostic.empty()) report_failure(end.diagnostic);
    if (!end.reason.empty()) report_failure("the system reports: " + end.reason);
    return finish(end.status);
  }
  mbs::OutputUnit::console().flush();
  return finish(ExitStatus::complete);
}
