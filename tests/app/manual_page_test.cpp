// The manual page (docs/marker_backsolve.1) as `make install` puts it: groff renders it
// without a warning, man finds it under the installed prefix, and it documents every
// option --help lists, every exit status the code defines and every signal that ends a
// run, so that the page and the program cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/exit_statuses.h"
#include "support/run_program.h"

namespace mbs::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kPage = fs::path(MBS_SOURCE_DIR) / "docs" / "marker_backsolve.1";

RunResult shell(const ScratchDir& dir, const std::string& command) {
  return run_program(dir, "/bin/sh", {"-c", command});
}

std::string page_source() {
  std::ifstream file(kPage, std::ios::binary);
  EXPECT_TRUE(file) << kPage;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The options --help names, as "--name".
std::set<std::string> help_options() {
  std::set<std::string> options;
  const std::string usage = kUsage;
  const std::regex option("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  return options;
}

// An option as the page's source writes it: every hyphen a minus sign, "\-".
std::string escaped(const std::string& option) {
  std::string text;
  for (char c : option) text += c == '-' ? std::string("\\-") : std::string(1, c);
  return text;
}

TEST(ManualPage, GroffRendersItWithoutAWarning) {
  ScratchDir dir;
  const RunResult groff = shell(dir, "groff -man -ww -z '" + kPage.string() + "'");
  EXPECT_EQ(groff.exit_status, 0) << groff.err;
  EXPECT_EQ(groff.err, "");
}

TEST(ManualPage, InstalledWhereManFindsIt) {
  ScratchDir dir;
  const RunResult install = shell(dir, std::string("'") + MBS_CMAKE + "' --install '" + MBS_BUILD_DIR +
                                           "' --prefix '" + dir.path().string() + "/prefix'");
  ASSERT_EQ(install.exit_status, 0) << install.out << install.err;
  EXPECT_TRUE(fs::exists(dir / "prefix/share/man/man1/marker_backsolve.1"));
  EXPECT_TRUE(fs::exists(dir / "prefix/bin/marker_backsolve"));
  const RunResult man = shell(dir, "MANWIDTH=80 man --warnings -M prefix/share/man marker_backsolve");
  ASSERT_EQ(man.exit_status, 0) << man.err;
  EXPECT_EQ(man.err, "");
  EXPECT_TRUE(man.out.starts_with("MARKER_BACKSOLVE(1)")) << man.out.substr(0, 200);
  EXPECT_NE(man.out.find("\nEXIT STATUS\n"), std::string::npos);
}

TEST(ManualPage, NamesTheVersionEveryOptionOfHelpAndEveryExitStatus) {
  const std::string page = page_source();
  EXPECT_TRUE(page.starts_with(".TH MARKER_BACKSOLVE 1 "));
  EXPECT_NE(page.find("\"marker_backsolve " MBS_VERSION "\""), std::string::npos) << "the .TH line's version";

  const std::set<std::string> options = help_options();
  ASSERT_GE(options.size(), 12u) << "--help's options found";
  const std::size_t section = page.find("\n.SH OPTIONS\n");
  const std::size_t next = page.find("\n.SH ", section + 1);
  ASSERT_NE(section, std::string::npos);
  const std::string described = page.substr(section, next - section);
  for (const std::string& option : options) {
    // An item of the OPTIONS section: ".TP", then the option in bold, alone or before its value.
    const std::regex item("\n\\.TP\n\\.BI? " + std::regex_replace(escaped(option), std::regex(R"(\\)"), R"(\\)") +
                          "( |\n)");
    EXPECT_TRUE(std::regex_search(described, item)) << option << " has no item in the page's OPTIONS";
  }

  const std::size_t statuses = page.find("\n.SH EXIT STATUS\n");
  ASSERT_NE(statuses, std::string::npos);
  const std::string listed = page.substr(statuses, page.find("\n.SH ", statuses + 1) - statuses);
  for (const DefinedStatus& status : exit_statuses_defined()) {
    const std::string item = "\n.TP\n.B " + std::to_string(status.value) + "\n";
    EXPECT_NE(listed.find(item), std::string::npos) << "exit status " << status.value << " (" << status.name << ")";
  }
  // An end by a signal is no status of the code's; --help names the same signals.
  const std::string usage = kUsage;
  const std::string help_statuses = usage.substr(usage.find("Exit status:"));
  const std::regex signal("SIG[A-Z]+");
  int signals = 0;
  for (auto it = std::sregex_iterator(listed.begin(), listed.end(), signal); it != std::sregex_iterator(); ++it) {
    ++signals;
    EXPECT_NE(help_statuses.find(it->str()), std::string::npos) << it->str() << " is not in --help's exit statuses";
  }
  EXPECT_GE(signals, 3) << listed;
}

}  // namespace
}  // namespace mbs::testing
