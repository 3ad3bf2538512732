// The READMEs as a newcomer meets them. The top-level README's console
// sessions run, one after another in one shell, against the built tools on
// a fresh machine, and each command prints what the README shows under it.
// Its tools table names exactly the installed programs, its figures match
// the data they count, and every file a README names is in the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"

namespace readme_test {
namespace {

namespace fs = std::filesystem;
using melv::test::Finished;
using melv::test::read_file;
using melv::test::root;
using melv::test::run_program;

const fs::path kSource = MELV_SOURCE_DIR;

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

std::vector<std::string> lines_of(const std::string &text) { return split(text, '\n'); }

std::set<std::string> installed_tools() {
  const std::vector<std::string> names = split(MELV_INSTALLED_TOOLS, ',');
  return {names.begin(), names.end()};
}

// One command of a console block and the lines the README shows under it.
struct Step {
  int line = 0;  // in README.md
  std::string command;
  std::vector<std::string> shown;
};

std::vector<Step> console_steps(const std::string &readme) {
  std::vector<Step> steps;
  bool inside = false;
  int number = 0;
  for (const std::string &line : lines_of(readme)) {
    ++number;
    if (line.starts_with("```")) {
      inside = !inside && line == "```console";
      continue;
    }
    if (!inside) continue;
    if (line.starts_with("$ ")) {
      steps.push_back({number, line.substr(2), {}});
    } else if (!steps.empty()) {
      steps.back().shown.push_back(line);
    }
  }
  return steps;
}

// A line a tool writes to the error stream: "tool: ...".
bool is_message(const std::string &line, const std::set<std::string> &tools) {
  const size_t colon = line.find(": ");
  return colon != std::string::npos && tools.contains(line.substr(0, colon));
}

// Cuts a stream the script marked with "\x1eN" before each step's output.
std::vector<std::vector<std::string>> per_step(const std::string &stream, size_t count) {
  std::vector<std::vector<std::string>> out(count);
  long current = -1;
  for (const std::string &line : lines_of(stream)) {
    if (line.starts_with('\x1e')) {
      current = std::stol(line.substr(1));
      continue;
    }
    if (current >= 0 && static_cast<size_t>(current) < count) out[current].push_back(line);
  }
  return out;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

// Every console session, run as the README says: from a checkout's root
// (here a fresh folder holding the repository's data), the tools on PATH.
// A command prints on its standard output exactly the lines shown that are
// not a tool's message; the messages shown come on its error stream, and no
// message comes that the README does not show.
TEST(ReadmeSessions, EveryCommandPrintsWhatTheReadmeShows) {
  const std::vector<Step> steps = console_steps(read_file(kSource / "README.md"));
  ASSERT_GE(steps.size(), 10u) << "the README's console blocks were not found";
  const fs::path checkout = root() / "checkout";
  fs::create_directories(checkout);
  fs::create_directory_symlink(kSource / "data", checkout / "data");

  std::string script = "export PATH='" MELV_TOOL_DIR "':\"$PATH\" LSAN_OPTIONS=print_suppressions=0\ncd '" +
                       checkout.string() + "' || exit 99\n";
  for (size_t i = 0; i < steps.size(); ++i) {
    script += "printf '\\036" + std::to_string(i) + "\\n'; printf '\\036" + std::to_string(i) + "\\n' >&2\n";
    script += steps[i].command + "\n";
  }
  const Finished run = run_program("/bin/sh", {"-c", script});
  ASSERT_NE(run.status, -1) << "the sessions did not end in time";

  std::set<std::string> tools = installed_tools();
  tools.insert("mksample");
  const auto outs = per_step(run.out, steps.size());
  const auto errs = per_step(run.err, steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step &step = steps[i];
    SCOPED_TRACE("README.md:" + std::to_string(step.line) + ": $ " + step.command);
    std::vector<std::string> shown_out, shown_messages;
    for (const std::string &line : step.shown) (is_message(line, tools) ? shown_messages : shown_out).push_back(line);
    EXPECT_EQ(joined(outs[i]), joined(shown_out)) << "error stream:\n" << joined(errs[i]);
    std::vector<std::string> messages;
    for (const std::string &line : errs[i])
      if (is_message(line, tools)) messages.push_back(line);
    EXPECT_EQ(joined(messages), joined(shown_messages));
  }
}

// The lines of a README section: from its "## " heading to the next.
std::vector<std::string> section(const std::string &readme, const std::string &heading) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string &line : lines_of(readme)) {
    if (line.starts_with("## ")) inside = line == "## " + heading;
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The tools table has a row for each program cmake --install puts in bin/,
// and for nothing else.
TEST(ReadmeTools, TheTableNamesEveryInstalledProgram) {
  std::set<std::string> rows;
  for (const std::string &line : section(read_file(kSource / "README.md"), "The tools")) {
    std::smatch match;
    if (std::regex_search(line, match, std::regex("^\\| `([A-Za-z0-9_-]+)"))) rows.insert(match[1]);
  }
  EXPECT_EQ(rows, installed_tools());
}

// Figures a README states that the project's data can count.
TEST(ReadmeFigures, PageCountsMatchTheModel) {
  int pages = 0;
  for (const std::string &line : lines_of(read_file(fs::path(MELV_MODEL_DATA) / "pages.tsv")))
    if (!line.empty() && !line.starts_with('#')) ++pages;
  ASSERT_GT(pages, 0);
  struct Case {
    fs::path readme;
  };
  const Case cases[] = {{"README.md"}, {"src/code64/ui64/README.md"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.readme.string());
    const std::string text = read_file(kSource / c.readme);
    const std::regex figure("\\b([0-9]+) (dialog )?pages\\b");
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), figure); it != std::sregex_iterator(); ++it) {
      const std::string phrase = (*it)[0];
      if (phrase.find("dialog") == std::string::npos && phrase != std::to_string(pages) + " pages") continue;
      ++found;
      EXPECT_EQ(phrase.substr(0, phrase.find(' ')), std::to_string(pages)) << phrase;
    }
    EXPECT_GT(found, 0) << "no page count found";
  }
}

// Every path of the tree (files and folders), relative to its root.
std::vector<std::string> tree_paths() {
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(kSource); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it.depth() == 0 && (name == "build" || name.starts_with(".") || name.starts_with("build-"))) {
      it.disable_recursion_pending();
      continue;
    }
    paths.push_back(fs::relative(it->path(), kSource).string());
  }
  for (auto it = fs::recursive_directory_iterator(MELV_GENERATED_DIR); it != fs::recursive_directory_iterator(); ++it)
    paths.push_back(fs::relative(it->path(), MELV_GENERATED_DIR).string());
  return paths;
}

// A name a README gives in backquotes that looks like a file of the tree:
// a known extension, no placeholder, no platform path.
bool names_a_file(const std::string &token) {
  static const std::regex file("^[A-Za-z0-9_./-]+\\.(cpp|hpp|h|c|tsv|mdd|mrc|cmake|md|map|list)$");
  if (!std::regex_match(token, file)) return false;
  const std::string first = token.substr(0, token.find('/'));
  return first.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;  // not OUTDIR/...
}

// Every file a README names is in the tree (or among the tables the build
// generates), found by its path or the end of it: a README that names a
// file since renamed or removed sends its reader nowhere.
TEST(ReadmeFiles, EveryFileNamedIsInTheTree) {
  const std::vector<std::string> paths = tree_paths();
  const auto present = [&](std::string name) {
    while (name.starts_with("../") || name.starts_with("./")) name = name.substr(name.find('/') + 1);
    for (const std::string &path : paths)
      if (path == name || path.ends_with("/" + name)) return true;
    return false;
  };
  std::vector<fs::path> readmes;
  for (const std::string &path : paths)
    if (fs::path(path).filename() == "README.md") readmes.push_back(kSource / path);
  ASSERT_GE(readmes.size(), 8u);
  for (const fs::path &readme : readmes) {
    int number = 0;
    for (const std::string &line : lines_of(read_file(readme))) {
      ++number;
      const std::regex quoted("`([^`\\s]+)`");
      for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted); it != std::sregex_iterator(); ++it) {
        const std::string token = (*it)[1];
        if (!names_a_file(token)) continue;
        EXPECT_TRUE(present(token)) << fs::relative(readme, kSource).string() << ":" << number << ": " << token;
      }
    }
  }
}

// The map's folders and the documents it points to exist.
TEST(ReadmeFiles, TheMapsFoldersAndDocumentsExist) {
  const std::vector<std::string> map = section(read_file(kSource / "README.md"), "Map");
  int rows = 0;
  for (const std::string &line : map) {
    if (!line.starts_with("| `")) continue;
    ++rows;
    const std::regex quoted("`([^`\\s]+/|[^`\\s]+README\\.md)`");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted); it != std::sregex_iterator(); ++it) {
      const std::string path = (*it)[1];
      EXPECT_TRUE(fs::exists(kSource / path)) << path;
    }
  }
  EXPECT_GE(rows, 8);
}

}  // namespace
}  // namespace readme_test
