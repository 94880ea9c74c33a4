#pragma once
// The exit statuses as src/core/exit_status.h defines them, read from the header's text.
// An enum cannot list its own members, and a copied list would miss the next status; read
// from the source, a status added there is at once required wherever the tests look for
// every status.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace mbs::testing {

struct DefinedStatus {
  std::string name;  // the enumerator, e.g. "bad_usage"
  int value;         // the process exit status
};

inline std::vector<DefinedStatus> exit_statuses_defined() {
  const std::filesystem::path header = std::filesystem::path(MBS_SOURCE_DIR) / "src" / "core" / "exit_status.h";
  std::ifstream file(header, std::ios::binary);
  EXPECT_TRUE(file) << header;
  const std::string text =
      std::regex_replace(std::string(std::istreambuf_iterator<char>(file), {}), std::regex("//[^\n]*"), "");
  const std::size_t start = text.find("enum class ExitStatus");
  const std::size_t open = text.find('{', start);
  const std::size_t close = text.find('}', open);
  if (start == std::string::npos || open == std::string::npos || close == std::string::npos) {
    ADD_FAILURE() << "no enum class ExitStatus { ... } in " << header;
    return {};
  }
  // Every member, each with its number written out: a member without one is a failure
  // here rather than a status quietly left out.
  std::vector<DefinedStatus> statuses;
  const std::string body = text.substr(open + 1, close - open - 1);
  const std::regex member(R"(\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([0-9]+)\s*)");
  const std::regex blank(R"(\s*)");
  std::size_t at = 0;
  while (at <= body.size()) {
    std::size_t comma = body.find(',', at);
    if (comma == std::string::npos) comma = body.size();
    const std::string piece = body.substr(at, comma - at);
    std::smatch match;
    if (std::regex_match(piece, match, member)) {
      statuses.push_back({match[1].str(), std::stoi(match[2].str())});
    } else if (!std::regex_match(piece, blank)) {
      ADD_FAILURE() << "a member of ExitStatus without its number: '" << piece << "'";
    }
    at = comma + 1;
  }
  EXPECT_GE(statuses.size(), 2u) << header;
  return statuses;
}

}  // namespace mbs::testing
