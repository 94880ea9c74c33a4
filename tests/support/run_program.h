#pragma once
// Running the built program in a scratch directory, for tests that go through the
// executable: write the input files, run, read what it printed and wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace mbs::testing {

struct RunResult {
  int exit_status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mbs-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream file(path_ / name, std::ios::binary);
    file << content;
    if (!file) throw std::runtime_error("cannot write " + name);
  }
  std::string read(const std::string& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

  // Copies every file of a directory (e.g. a worked example's input/) into this one.
  void copy_from(const std::filesystem::path& dir) const {
    std::filesystem::copy(dir, path_, std::filesystem::copy_options::recursive |
                                          std::filesystem::copy_options::overwrite_existing);
  }

 private:
  std::filesystem::path path_;
};

// Starts `program` with `args` in `dir`, with no standard input and both outputs going
// to files there; returns at once. `in_child` runs in the child between fork and exec,
// e.g. to set a resource limit for the program alone.
inline pid_t start_program(const ScratchDir& dir, const std::string& program = MBS_BINARY,
                           const std::vector<std::string>& args = {},
                           const std::function<void()>& in_child = {}) {
  std::filesystem::path out = dir.path() / ".stdout", err = dir.path() / ".stderr";
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    FILE* in = freopen("/dev/null", "r", stdin);
    FILE* o = freopen(out.c_str(), "w", stdout);
    FILE* e = freopen(err.c_str(), "w", stderr);
    if (!in || !o || !e) _exit(127);
    if (in_child) in_child();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for a program started by start_program and collects what it printed. A program
// ended by a signal has the exit status 128 + the signal's number.
inline RunResult wait_program(const ScratchDir& dir, pid_t pid) {
  RunResult result;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = dir.read(".stdout");
  result.err = dir.read(".stderr");
  std::filesystem::remove(dir.path() / ".stdout");
  std::filesystem::remove(dir.path() / ".stderr");
  return result;
}

// Runs `program` with `args` in `dir`, with no standard input; captures both outputs.
inline RunResult run_program(const ScratchDir& dir, const std::string& program = MBS_BINARY,
                             const std::vector<std::string>& args = {},
                             const std::function<void()>& in_child = {}) {
  return wait_program(dir, start_program(dir, program, args, in_child));
}

// Timing lines with their two times replaced by <cpu> and <wall>, right-justified in
// their 20-column fields, so that whole console outputs compare exactly. A timing line
// whose times are not numbers with 5 decimals is left as it is (and so fails to compare).
inline std::string mask_timings(const std::string& out) {
  static const std::regex timing(R"(^ *-?[0-9]*\.[0-9]{5} \( *-?[0-9]*\.[0-9]{5}\)s  : )");
  std::istringstream lines(out);
  std::string line, masked;
  while (std::getline(lines, line)) {
    if (line.size() >= 48 && std::regex_search(line, timing) && line.compare(20, 2, " (") == 0 &&
        line.compare(42, 6, ")s  : ") == 0) {
      line = "               <cpu> (              <wall>)s  : " + line.substr(48);
    }
    masked += line;
    masked += '\n';
  }
  return masked;
}

// The bytes of a "ZPZZP-1.bin" record holding `values`, split into subrecords of the
// given data sizes (the last one takes the rest); trailing markers as the common
// convention sets them.
inline std::string matrix_record(const std::vector<double>& values, std::vector<std::int64_t> splits = {}) {
  std::string data(values.size() * sizeof(double), '\0');
  if (!values.empty()) std::memcpy(data.data(), values.data(), data.size());
  std::string bytes;
  auto marker = [&bytes](std::int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
  std::int64_t at = 0, total = static_cast<std::int64_t>(data.size());
  for (std::size_t s = 0;; ++s) {
    bool last = s >= splits.size() || at + splits[s] >= total;
    std::int64_t size = last ? total - at : splits[s];
    marker(static_cast<std::int32_t>(last ? size : -size));
    bytes.append(data, at, size);
    marker(static_cast<std::int32_t>(s == 0 ? size : -size));
    at += size;
    if (last) break;
  }
  return bytes;
}

}  // namespace mbs::testing
