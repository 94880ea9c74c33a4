// marker_backsolve: back-solves SNP effects from a genomic evaluation and recomputes
// breeding values. It runs in the current directory; see --help.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/exit_status.h"
#include "app/run_driver.h"
#include "core/run_state.h"
#include "core/run_stop.h"
#include "core/io_error.h"
#include "textio/output_unit.h"

namespace {

constexpr const char* kUsage =
    "usage: marker_backsolve [--help | --version]\n"
    "\n"
    "Back-solves the allele-substitution effect of every SNP on every trait from a\n"
    "genomic evaluation (DGVs and the ZPZZP-1 matrix), and recomputes genomic breeding\n"
    "values from genotypes. It takes no arguments: it runs in the current directory,\n"
    "reads its settings from \"marker_backsolve.inp\" there and writes its files there.\n"
    "\n"
    "Reads:  marker_backsolve.inp, ZPZZP-1_first_10_lines.txt, genotype_statistics.txt;\n"
    "        when computing effects: ZPZZP-1.bin, Animal_ID_in_ZPZZP-1.txt and the DGV\n"
    "        file named on line 1; with \"read_SNP_effects\" on line 7: the stored effects\n"
    "        (SNP-effects.txt or the file named after it); the genotype file named on\n"
    "        line 2 unless it is \"no\".\n"
    "Writes: SNP-effects.txt (when computing effects), GEBVs.txt (with a genotype file),\n"
    "        WARNING_ERROR_marker_backsolv.log, and with an eighth parameter line one\n"
    "        directory per trait (1/, 2/, ...) of input files for vantor.\n"
    "Progress lines with CPU and wall-clock seconds go to standard output.\n"
    "\n"
    "Exit status: 0 complete, 1 I/O failure, 2 bad usage, 9 inconsistent input.\n";

int finish(mbs::ExitStatus status) {
  std::fflush(stdout);
  return static_cast<int>(status);
}

// An early end: the console lines come first, then the log is flushed and closed so that
// the warnings written so far remain. A log that cannot be closed any more changes nothing
// about how the run ended.
void end_early(mbs::RunState& state) {
  mbs::OutputUnit::console().flush();
  if (!state.log) return;
  try {
    std::unique_ptr<mbs::OutputUnit> log = std::move(state.log);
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
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return finish(ExitStatus::complete);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("marker_backsolve " MBS_VERSION "\n", stdout);
    return finish(ExitStatus::complete);
  }
  if (argc > 1) {
    // --help and --version stand alone; anything else, or anything more, is refused.
    const char* refused = argc > 2 ? argv[2] : argv[1];
    std::fprintf(stderr, "marker_backsolve: unexpected argument '%s' (a run takes no arguments; see --help)\n", refused);
    return finish(ExitStatus::bad_usage);
  }

  mbs::RunState state;
  try {
    mbs::run_marker_backsolve(state);
  } catch (const mbs::RunStop& stop) {
    for (const std::string& line : stop.lines()) mbs::OutputUnit::console().write_line(line);
    end_early(state);
    return finish(ExitStatus::inconsistent_input);
  } catch (const mbs::IoError& error) {
    end_early(state);
    report_failure(error.what());
    return finish(ExitStatus::io_failure);
  } catch (const std::bad_alloc&) {
    end_early(state);
    report_failure(mbs::io_error_text(mbs::IoErrorCode::out_of_memory, 0, ""));
    return finish(ExitStatus::io_failure);
  } catch (const std::exception& error) {
    end_early(state);
    report_failure(error.what());
    return finish(ExitStatus::io_failure);
  }
  mbs::OutputUnit::console().flush();
  return finish(ExitStatus::complete);
}
