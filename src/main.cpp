// marker_backsolve: back-solves SNP effects from a genomic evaluation and recomputes
// breeding values. It runs in the current directory; see --help.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "control/exit_status.h"
#include "control/run_driver.h"
#include "control/run_state.h"
#include "control/run_stop.h"
#include "textio/io_error.h"
#include "textio/output_unit.h"

namespace {

// The exit codes in the last line are typed by hand, apart from the ExitStatus values that main
// returns, so a change to one has to be carried into the other.
constexpr const char* kUsage =
    "usage: marker_backsolve [--help | --version]\n"
    "\n"
    "Back-solves the allele-substitution effect of every SNP on every trait from a\n"
    "genomic evaluation, and recomputes breeding values from genotypes.\n"
    "\n"
    "Runs in the current directory and takes its settings from \"marker_backsolve.inp\".\n"
    "Reads:  ZPZZP-1_first_10_lines.txt, ZPZZP-1.bin, Animal_ID_in_ZPZZP-1.txt,\n"
    "        the DGV file and the genotype file named in marker_backsolve.inp,\n"
    "        genotype_statistics.txt, or stored SNP effects (\"read_SNP_effects\").\n"
    "Writes: SNP-effects.txt, GEBVs.txt, WARNING_ERROR_marker_backsolv.log and, when\n"
    "        asked, one directory per trait for the single-SNP tool.\n"
    "\n"
    "Exit status: 0 complete, 1 I/O failure, 2 bad usage, 9 inconsistent input.\n";

// Every return of main goes through here, so text still buffered for stdout is pushed out before
// the status is handed back as the process's exit code.
int finish(mbs::ExitStatus status) {
  std::fflush(stdout);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  using mbs::ExitStatus;
  // Any argument at all keeps the run from starting. The two options count only when they stand
  // alone: with argc at 3, even a leading --help ends as bad usage.
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return finish(ExitStatus::complete);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("marker_backsolve %s\n", MBS_VERSION);
      return finish(ExitStatus::complete);
    }
    std::fprintf(stderr, "marker_backsolve: unknown argument '%s' (it takes none; see --help)\n", argv[1]);
    return finish(ExitStatus::bad_usage);
  }

  // Declared outside the try block, so the state is still alive while a handler flushes the
  // console and reports.
  mbs::RunState state;
  try {
    mbs::run_marker_backsolve(state);
  } catch (const mbs::RunStop&) {
    // Nothing is printed for this stop beyond what the console unit already holds; the flush
    // brings that text out before the process ends.
    mbs::OutputUnit::console().flush();
    return finish(ExitStatus::inconsistent_input);
  } catch (const mbs::IoError& error) {
    mbs::OutputUnit::console().flush();
    std::fprintf(stderr, "marker_backsolve: %s\n", error.what());
    return finish(ExitStatus::io_failure);
  } catch (const std::bad_alloc&) {
    // This handler must stand before the one for std::exception, the base class of std::bad_alloc,
    // or it would never be reached. Lack of memory shares the exit status of an I/O failure.
    mbs::OutputUnit::console().flush();
    std::fprintf(stderr, "marker_backsolve: %s\n", mbs::io_error_text(mbs::IoErrorCode::out_of_memory, 0, "").c_str());
    return finish(ExitStatus::io_failure);
  } catch (const std::exception& error) {
    mbs::OutputUnit::console().flush();
    std::fprintf(stderr, "marker_backsolve: %s\n", error.what());
    return finish(ExitStatus::io_failure);
  }
  mbs::OutputUnit::console().flush();
  return finish(ExitStatus::complete);
}
