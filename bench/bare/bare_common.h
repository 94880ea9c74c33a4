#pragma once
// What the bare lower-bound programs share: a wall clock, fresh huge-page-advised
// memory (the way the program's large arrays are made), whole-file reads that loop on
// short reads, and a fatal error. Each bound prints "<name> <wall seconds>" and
// "<name>_cpu <CPU seconds>" lines on standard output for bench/run_bench.sh to collect.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bare {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "bare: %s: %s\n", what.c_str(), errno != 0 ? std::strerror(errno) : "failed");
  std::exit(1);
}

inline double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of the whole process, all threads (as the program's progress lines count).
inline double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Wall and CPU time from its making to report(): the machine is shared, and the CPU
// time shows what the wall time of a crowded run hides.
class Stopwatch {
 public:
  Stopwatch() : wall_(now()), cpu_(cpu_now()) {}
  void report(const char* name) const {
    const double wall = now() - wall_, cpu = cpu_now() - cpu_;
    std::printf("%s %.6f\n%s_cpu %.6f\n", name, wall, name, cpu);
  }

 private:
  double wall_, cpu_;
};

// Fresh anonymous memory, 2 MB aligned and advised for transparent huge pages, as the
// program allocates its matrices. Never freed: each bound runs once per process.
inline void* huge_page_block(std::size_t bytes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) fail("mmap of " + std::to_string(bytes) + " bytes");
  auto* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + kHugePage - 1) / kHugePage * kHugePage);
  madvise(aligned, mapped - kHugePage, MADV_HUGEPAGE);
  return aligned;
}

inline std::size_t file_size(int fd, const char* name) {
  struct stat st {};
  if (fstat(fd, &st) != 0) fail(std::string("stat ") + name);
  return static_cast<std::size_t>(st.st_size);
}

inline int open_read(const char* name) {
  const int fd = ::open(name, O_RDONLY);
  if (fd < 0) fail(std::string("open ") + name);
  return fd;
}

// Reads up to `bytes` into `buffer`, looping on short reads (one read() returns at most
// about 2 GiB); returns the bytes read, fewer only at the end of the file.
inline std::size_t read_fully(int fd, char* buffer, std::size_t bytes) {
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::read(fd, buffer + done, std::min<std::size_t>(bytes - done, 0x7ffff000));
    if (n < 0) fail("read");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

inline void write_fully(int fd, const char* data, std::size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd, data, bytes);
    if (n <= 0) fail("write");
    data += n;
    bytes -= static_cast<std::size_t>(n);
  }
}

inline long long number_argument(const char* text, const char* what) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < 0) {
    std::fprintf(stderr, "bare: %s must be a non-negative integer, not '%s'\n", what, text);
    std::exit(2);
  }
  return value;
}

}  // namespace bare
