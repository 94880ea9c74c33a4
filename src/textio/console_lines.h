#pragma once
// What a reader has to say on the console, handed back to its caller, which alone prints
// it. The caller prints the lines when the reader returns; lines said before a stop or an
// I/O failure are printed as the failure unwinds past the caller, so that they still come
// before the failure's own message, as on a console written at once.
#include <string>
#include <vector>

namespace mbs {

class ConsoleLines {
 public:
  ConsoleLines() = default;
  ConsoleLines(const ConsoleLines&) = delete;
  ConsoleLines& operator=(const ConsoleLines&) = delete;
  ~ConsoleLines();  // prints what is left

  void say(std::string line) { lines_.push_back(std::move(line)); }
  void say(const std::vector<std::string>& lines) { lines_.insert(lines_.end(), lines.begin(), lines.end()); }
  const std::vector<std::string>& lines() const { return lines_; }
  // Prints the lines said so far on the console, in order, and forgets them.
  void print();

 private:
  std::vector<std::string> lines_;  // finished console lines, without terminators
};

}  // namespace mbs
