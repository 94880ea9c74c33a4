/*
 * Rethrows the caught exception and lets the first matching handler choose the exit status and
 * texts, so the order of the handlers matters: std::bad_alloc and std::system_error derive from
 * std::exception and must come before it.
 */
#include "app/run_end.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "core/io_error.h"
#include "core/run_stop.h"

namespace mbs {

// thrown must hold an exception: rethrowing a null std::exception_ptr is undefined behaviour.
RunEnd run_end_of(std::exception_ptr thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const RunStop& stop) {
    return {ExitStatus::inconsistent_input, stop.lines(), "", ""};
  } catch (const IoError& error) {
    return {ExitStatus::io_failure, {}, error.what(), error.os_error() != 0 ? error.os_reason() : ""};
  } catch (const std::bad_alloc&) {
    return {ExitStatus::io_failure, {}, io_error_text(IoErrorCode::out_of_memory, 0, ""), ""};
  } catch (const std::system_error& error) {
    // What the operating system refused (a file system call, a thread not started).
    return {ExitStatus::io_failure, {}, error.what(), ""};
  } catch (const std::exception& error) {
    return {ExitStatus::internal_error, {}, std::string("internal error: ") + error.what(), ""};
  } catch (...) {
    return {ExitStatus::internal_error, {}, "internal error: an exception of unknown type", ""};
  }
}

}  // namespace mbs
