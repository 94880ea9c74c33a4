// "ZPZZP-1_first_10_lines.txt" and "ZPZZP-1.bin".
//
// The matrix is the largest object of a run (4 GB for 50,000 SNPs and 10,000 animals), so
// it is read straight into zpzzp with plain read(2) calls: the bytes on disk already are
// little-endian IEEE doubles in column-major order, exactly the array's layout, so there is
// nothing to convert and no reason for a staging buffer. A second copy would cost as much
// memory as the matrix and one more pass over it. zpzzp itself comes from huge-page-advised
// memory (see core/arrays.h), which keeps the kernel's page faults during the copy few.
//
// The record layout is that of sequential unformatted files: a record is one or more
// subrecords, each a 4-byte length marker, the data, and a trailing marker. A negative
// leading marker says that the record goes on in the next subrecord, which is how records
// above 2^31 - 1 bytes are stored. Only the first record is read, and only as far as the
// matrix needs; whatever follows is never touched.
#include "inputs/matrix_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/run_stop.h"
#include "textio/input_unit.h"
#include "core/io_error.h"
#include "textio/list_read.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {

static_assert(std::endian::native == std::endian::little,
              "ZPZZP-1.bin holds little-endian doubles and markers, read without conversion");

namespace {

constexpr int kDimensionUnit = 3;
constexpr int kMatrixUnit = 4;
constexpr const char* kDimensionFile = "ZPZZP-1_first_10_lines.txt";
constexpr const char* kMatrixFile = "ZPZZP-1.bin";

// Linux moves at most this many bytes in one read(2) (2 GiB minus one page).
constexpr std::size_t kLargestRead = 0x7ffff000;

// The open matrix file; closed however the read ends.
class MatrixFile {
 public:
  MatrixFile() : path_(full_path(kMatrixFile)) {
    fd_ = ::open(kMatrixFile, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) fail(errno == ENOENT ? IoErrorCode::file_not_found : IoErrorCode::open_failure);
    // The matrix is read once from front to back: let the kernel read ahead generously.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~MatrixFile() { ::close(fd_); }
  MatrixFile(const MatrixFile&) = delete;
  MatrixFile& operator=(const MatrixFile&) = delete;

  // Fills [dest, dest + bytes) from the file; a file that ends first is error 24.
  void read_exactly(std::byte* dest, std::size_t bytes) {
    while (bytes > 0) {
      ssize_t got = ::read(fd_, dest, std::min(bytes, kLargestRead));
      if (got < 0) {
        if (errno == EINTR) continue;
        fail(IoErrorCode::read_error);
      }
      if (got == 0) fail(IoErrorCode::end_of_file);
      dest += got;
      bytes -= static_cast<std::size_t>(got);
    }
  }

  std::int32_t read_marker() {
    std::int32_t marker = 0;
    read_exactly(reinterpret_cast<std::byte*>(&marker), sizeof marker);
    return marker;
  }

  [[noreturn]] void fail(IoErrorCode code) const { fail_io(code, kMatrixUnit, path_); }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

void read_matrix_dimensions(RunState& state) {
  {
    InputUnit unit(kDimensionUnit, kDimensionFile);
    list_read(unit, {state.n_matrix_snps, state.n_animals, state.n_snps});
  }
  // A negative count describes no matrix and no genotype set: taken as zero, it would
  // give a run that ends normally with every effect 0. The file is damaged: stop.
  const std::pair<std::int32_t, const char*> counts[] = {
      {state.n_matrix_snps, "matrix SNPs"}, {state.n_animals, "matrix animals"}, {state.n_snps, "SNPs"}};
  for (const auto& [count, what] : counts) {
    if (count < 0) {
      OutputUnit& console = OutputUnit::console();
      list_write(console, {"ZPZZP-1_first_10_lines.txt gives", count, std::string(" ") + what + ","});
      list_write(console, {"but a count cannot be negative."});
      list_write(console, {"Program is stopped!"});
      stop_run();
    }
  }
}

void read_zpzzp(RunState& state) {
  MatrixFile file;
  state.zpzzp = Array2<double>(state.n_matrix_snps, state.n_animals);

  auto* dest = reinterpret_cast<std::byte*>(state.zpzzp.data());
  std::uint64_t wanted = static_cast<std::uint64_t>(state.zpzzp.size()) * sizeof(double);
  // The read of the record starts with its leading marker even when the matrix is empty:
  // an empty file is an end-of-file error either way.
  std::int32_t marker = file.read_marker();
  for (;;) {
    // |marker| in 64 bits: -2^31 is a valid continuation marker.
    std::uint64_t length = marker < 0 ? -static_cast<std::int64_t>(marker) : marker;
    std::uint64_t take = std::min(length, wanted);
    file.read_exactly(dest, take);
    dest += take;
    wanted -= take;
    if (wanted == 0) return;
    if (marker >= 0) file.fail(IoErrorCode::too_much_data);  // the record ended first
    file.read_marker();  // trailing marker: its value is not needed, its bytes must exist
    marker = file.read_marker();
  }
}

}  // namespace mbs
