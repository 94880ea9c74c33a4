// Bound of the matrix stream: the whole of "ZPZZP-1.bin" passed through memory with no
// record logic at all, two ways written differently (the faster one is the bound):
//   read: read() into one reused buffer of BUFFER_MB, as the program's reader thread
//         fills its blocks (the buffer is made before the clock starts);
//   mmap: the file mapped, advised sequential, one 8-byte word read per 4 KiB page;
//   read2: two threads, each pread() of its half of the file into a reused buffer of
//          BUFFER_MB / 2 (the copy from the page cache on both cores).
// With TRAITS > 0, the read loop also multiplies each buffer's whole columns of N_SNPS
// doubles by TRAITS values per column, on the reading thread (the back-solving product
// without the overlap of reading and computing), two ways:
//   read:      one OpenBLAS DGEMM per buffer (which packs the block before its kernel);
//   read-axpy: a plain loop adding each column times its TRAITS values into the
//              n_snps x TRAITS result, which stays in cache: the block is read once.
//
//   read_matrix read|read-axpy|mmap|read2 FILE BUFFER_MB [N_SNPS TRAITS]
#include <cblas.h>

#include <thread>
#include <vector>

#include "bare_common.h"

int main(int argc, char** argv) {
  const bool mmap_mode = argc >= 4 && std::strcmp(argv[1], "mmap") == 0;
  const bool axpy = argc >= 4 && std::strcmp(argv[1], "read-axpy") == 0;
  const bool two_threads = argc == 4 && std::strcmp(argv[1], "read2") == 0;
  if ((argc != 4 && argc != 6) || (!mmap_mode && !axpy && !two_threads && std::strcmp(argv[1], "read") != 0)) {
    std::fprintf(stderr, "usage: read_matrix read|read-axpy|mmap|read2 FILE BUFFER_MB [N_SNPS TRAITS]\n");
    return 2;
  }
  const auto buffer_bytes = static_cast<std::size_t>(bare::number_argument(argv[3], "BUFFER_MB")) << 20;
  const auto n_snps = argc == 6 ? static_cast<std::size_t>(bare::number_argument(argv[4], "N_SNPS")) : 0;
  const auto n_traits = argc == 6 ? static_cast<std::size_t>(bare::number_argument(argv[5], "TRAITS")) : 0;
  const std::size_t column_bytes = n_snps * sizeof(double);
  // Whole columns per buffer when multiplying, so that every product sees whole animals.
  const std::size_t piece = n_traits > 0 && column_bytes > 0
                                ? std::max<std::size_t>(1, buffer_bytes / column_bytes) * column_bytes
                                : buffer_bytes;
  std::vector<char> buffer(mmap_mode ? 0 : piece);
  std::vector<double> values(n_traits > 0 ? std::max<std::size_t>(1, piece / column_bytes) * n_traits : 0, 1.0),
      out(n_snps * n_traits, 0.0);

  const bare::Stopwatch stopwatch;
  const int fd = bare::open_read(argv[2]);
  const std::size_t bytes = bare::file_size(fd, argv[2]);
  unsigned long long sum = 0;
  if (two_threads) {
    const std::size_t half = bytes / 2;
    unsigned long long sums[2] = {0, 0};
    auto read_part = [&](int part) {
      std::vector<char> own(buffer_bytes / 2);
      const std::size_t end = part == 0 ? half : bytes;
      for (std::size_t at = part == 0 ? 0 : half; at < end;) {
        const ssize_t got = ::pread(fd, own.data(), std::min(own.size(), end - at), static_cast<off_t>(at));
        if (got <= 0) bare::fail("pread");
        at += static_cast<std::size_t>(got);
        sums[part] += static_cast<unsigned char>(own[0]);
      }
    };
    std::thread second(read_part, 1);
    read_part(0);
    second.join();
    sum = sums[0] + sums[1];
  } else if (mmap_mode) {
    void* map = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) bare::fail("mmap");
    madvise(map, bytes, MADV_SEQUENTIAL);
    const auto* p = static_cast<const unsigned char*>(map);
    for (std::size_t i = 0; i < bytes; i += 4096) sum += p[i];
    munmap(map, bytes);
  } else {
    // The values are not the matrix's (the markers are not skipped): the bound needs the
    // product's work, not its result.
    for (std::size_t done = 0; done < bytes;) {
      const std::size_t got = bare::read_fully(fd, buffer.data(), std::min(piece, bytes - done));
      if (got == 0) break;
      done += got;
      sum += static_cast<unsigned char>(buffer[0]);
      const std::size_t columns = n_traits > 0 ? got / column_bytes : 0;
      const auto* block = reinterpret_cast<const double*>(buffer.data());
      if (columns > 0 && axpy) {
        for (std::size_t j = 0; j < columns; ++j) {
          const double* column = block + j * n_snps;
          for (std::size_t t = 0; t < n_traits; ++t) {
            const double v = values[j * n_traits + t];
            double* o = out.data() + t * n_snps;
            for (std::size_t s = 0; s < n_snps; ++s) o[s] += column[s] * v;
          }
        }
      } else if (columns > 0) {
        // out (n_snps x traits) += columns (n_snps x k) x values (k x traits)
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(n_snps), static_cast<int>(n_traits),
                    static_cast<int>(columns), 1.0, block, static_cast<int>(n_snps), values.data(),
                    static_cast<int>(columns), 1.0, out.data(), static_cast<int>(n_snps));
      }
    }
  }
  ::close(fd);
  stopwatch.report(two_threads ? "matrix_read2" : mmap_mode ? "matrix_mmap" : n_traits == 0 ? "matrix_read" : axpy ? "matrix_read_axpy" : "matrix_read_product");
  std::fprintf(stderr, "read_matrix: %zu bytes, checksum %llu %g\n", bytes, sum, out.empty() ? 0.0 : out[0]);
}
