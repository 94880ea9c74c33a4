#pragma once
// Shared by the fuzz targets: each process works in its own scratch directory (the
// readers open files by relative name, as the program does in its working directory),
// with standard output sent to /dev/null so that console lines do not slow the fuzzer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace mbs::fuzz {

inline std::string& scratch_directory() {
  static std::string path;
  return path;
}

// Called once from LLVMFuzzerInitialize; the directory goes away when the fuzzer exits.
inline void enter_scratch_directory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : base ? base : "/tmp") +
                        "/mbs-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("mbs fuzz: scratch directory");
    std::abort();
  }
  scratch_directory() = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory(), ignored);
  });
  int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
  close(null);
}

inline void write_file(const char* name, std::string_view content) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  while (!content.empty()) {
    ssize_t written = write(fd, content.data(), content.size());
    if (written <= 0) std::abort();
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  close(fd);
}

// Keeps a value computed from a whole array, so that the loop reading it stays.
inline void keep(double value) {
  static volatile double sink;
  sink = sink + value;
}

// Takes bytes off the front of the fuzz input.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}
  std::uint8_t byte() {
    if (text_.empty()) return 0;
    auto value = static_cast<std::uint8_t>(text_.front());
    text_.remove_prefix(1);
    return value;
  }
  // Up to the first newline (dropped), or everything.
  std::string_view line() {
    std::size_t end = text_.find('\n');
    std::string_view line = text_.substr(0, end);
    text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
    return line;
  }
  std::string_view rest() const { return text_; }

 private:
  std::string_view text_;
};

}  // namespace mbs::fuzz
