// Every entry of a state root, damaged every way in turn, meets a job, an
// add, melvset and melvjc: each ends within its time limit, with exit 0
// and its work done right (the job with the user's saved settings in its
// stream), or with exit 3 and one line naming the entry and a repair that
// then works; and nothing outside the root changes. The root is one after
// a job, an add, a save and a secret, its entries found by listing it, so
// a new entry is covered as it comes. Modes are tried by another user
// (nobody, the root's owner), whom they stop; root passes through them.
// MELV_DAMAGE_ENTRY, MELV_DAMAGE_KIND and MELV_DAMAGE_TOOL (patterns, as
// the known faults' rows) pick some of the cases, to try one mend quickly.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "child_process.hpp"
#include "damages.hpp"
#include "known_faults.hpp"
#include "mini_pdf.hpp"
#include "root_copy.hpp"
#include "tool_runs.hpp"
#include "verdicts.hpp"

namespace melv::test::damage {
namespace {

// A tool ends within a second on a quiet machine; the limit only tells a
// hang from a slow run on busy cores.
constexpr std::chrono::seconds kLimit{15};

// The test's folder: the templates, the workers' roots and what lies
// beside them. Others may pass through it, to reach their own.
class Work {
 public:
  Work() {
    std::string pattern = (fs::temp_directory_path() / "melvdamage.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    ::chmod(path_.c_str(), 0711);
    std::ofstream(path_ / "page.pdf", std::ios::binary) << MiniPdf("0 0 0 rg 100 100 50 50 re f");
    ::chmod((path_ / "page.pdf").c_str(), 0644);
  }
  ~Work() { RemoveAnything(path_); }
  Work(const Work &) = delete;
  Work &operator=(const Work &) = delete;
  const fs::path &path() const { return path_; }

  // A session of `user` whose folders are named `name` within the test's.
  Session Make(const std::string &name, uid_t user, const fs::path &root) const {
    Session session{root, path_ / (name + ".home"), path_ / (name + ".outside"), path_ / (name + ".out"), user,
                    fs::path(MELV_TOOL_MELVPRINT).parent_path().string()};
    for (const fs::path &folder : {session.home, session.outside, session.out}) {
      fs::create_directories(folder);
      ::chown(folder.c_str(), user, user);
      ::chmod(folder.c_str(), 0700);
    }
    return session;
  }

 private:
  fs::path path_;
};

// The template of `user`: a root after a job, an add, a save and a secret.
fs::path MakeTemplate(const Work &work, const std::string &name, uid_t user) {
  const fs::path root = work.path() / (name + ".template");
  fs::create_directory(root);
  ::chown(root.c_str(), user, user);
  ::chmod(root.c_str(), 0700);
  // Its thousands of copies go with the test: flushing each to the disk
  // would buy nothing.
  const fs::path ini = root / "platform.ini";
  std::ofstream(ini) << "[files]\ndurable_writes = 0\n";
  ::chown(ini.c_str(), user, user);
  ::chmod(ini.c_str(), 0600);
  const Session session = work.Make(name + ".set-up", user, root);
  const std::vector<std::vector<std::string>> steps = {
      {"melvprint", "--root", root.string(), "--no-pictures", "--out", (session.out / "page.melv").string(),
       (work.path() / "page.pdf").string()},
      {"melvspool", "add", "Second", "--driver-dir", (root / "melvprint-driver").string()},
      {"melvset", kPrinter, "--save", "-o", "COPIES=3", "-o", "DUPLEX=ON"},
      {"melvjc", kPrinter, "set", "job-password", "1234"},
  };
  for (const std::vector<std::string> &step : steps) {
    const Run run = RunTool(session, step.front(), {step.begin() + 1, step.end()}, std::chrono::seconds(120));
    EXPECT_EQ(run.code, 0) << step.front() << ": " << run.err;
  }
  return root;
}

struct Case {
  Entry entry;
  const Damage *damage;
  const ToolCase *tool;
  std::string verdict;
  double seconds = 0;  // how long it took, for the report
};

// The pattern of the environment's `name`; "*" when it is not set.
const char *Picked(const char *name) {
  const char *pattern = std::getenv(name);
  return pattern != nullptr && *pattern != '\0' ? pattern : "*";
}

bool Picked(const char *name, const std::string &text) { return ::fnmatch(Picked(name), text.c_str(), 0) == 0; }

bool AllPicked() {
  return std::string_view(Picked("MELV_DAMAGE_ENTRY")) == "*" && std::string_view(Picked("MELV_DAMAGE_KIND")) == "*" &&
         std::string_view(Picked("MELV_DAMAGE_TOOL")) == "*";
}

// Every damage that fits every entry, for every tool (those picked).
std::vector<Case> Cases(const fs::path &templ, bool modes) {
  std::vector<Case> cases;
  for (const Entry &entry : ListEntries(templ))
    for (const Damage &damage : Damages())
      if (damage.mode == modes && damage.fits(entry) && Picked("MELV_DAMAGE_ENTRY", entry.path) &&
          Picked("MELV_DAMAGE_KIND", damage.name))
        for (const ToolCase &tool : Tools())
          if (Picked("MELV_DAMAGE_TOOL", tool.name)) cases.push_back({entry, &damage, &tool, {}});
  return cases;
}

// What the root's links lead to outside it (the build's files): none may
// change.
std::map<std::string, std::string> LinkTargets(const fs::path &templ) {
  std::map<std::string, std::string> targets;
  for (const Entry &entry : ListEntries(templ)) {
    if (entry.kind != Kind::link) continue;
    struct stat st {};
    if (::stat((templ / entry.path).c_str(), &st) != 0) continue;
    targets[fs::canonical(templ / entry.path).string()] =
        std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
        std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
  }
  return targets;
}

std::string ChangedOutside(const std::map<std::string, std::string> &before,
                           const std::map<std::string, std::string> &after) {
  std::string changed;
  for (const auto &[path, what] : before)
    if (!after.contains(path) || after.at(path) != what) changed += (changed.empty() ? "" : ", ") + path;
  for (const auto &[path, what] : after)
    if (!before.contains(path)) changed += (changed.empty() ? "" : ", ") + path;
  return changed;
}

// One case on a worker's root: the root put back, the damage done, the
// tool run and judged, and what lies outside looked at.
std::string RunCase(WorkingRoot &root, const Session &session, const Case &c, const fs::path &templ,
                    const std::map<std::string, std::string> &targets) {
  root.Restore();
  RemoveAnything(session.outside);
  fs::create_directory(session.outside);
  ::chown(session.outside.c_str(), session.user, session.user);
  struct stat owner {};
  ::lstat(session.root.c_str(), &owner);
  c.damage->make(session.root / c.entry.path, c.entry, session.outside, owner.st_uid);
  const std::map<std::string, std::string> outside = TreeState(session.outside);
  std::string verdict = Judge(session, *c.tool, c.entry.path, kLimit);
  const std::string changed = ChangedOutside(outside, TreeState(session.outside)) +
                              ChangedOutside(targets, LinkTargets(templ));
  if (!changed.empty()) verdict = "changed outside the root: " + changed + (verdict == "ok" ? "" : "; " + verdict);
  return verdict;
}

// Runs every case on as many workers as there are cores, each on its own
// copy of the template.
void RunAll(const Work &work, const std::string &name, uid_t user, const fs::path &templ, std::vector<Case> &cases) {
  const std::map<std::string, std::string> targets = LinkTargets(templ);
  std::atomic<std::size_t> next{0};
  std::mutex failures;
  auto worker = [&](unsigned index) {
    const std::string own = name + "." + std::to_string(index);
    const Session session = work.Make(own, user, work.path() / (own + ".root"));
    try {
      WorkingRoot root(templ, session.root);
      for (std::size_t i; (i = next++) < cases.size();) {
        const auto start = std::chrono::steady_clock::now();
        cases[i].verdict = RunCase(root, session, cases[i], templ, targets);
        cases[i].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
    } catch (const std::exception &e) {
      const std::lock_guard<std::mutex> lock(failures);
      ADD_FAILURE() << own << ": " << e.what();
    }
  };
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < count; ++i) workers.emplace_back(worker, i);
  for (std::thread &thread : workers) thread.join();
}

// The damages of one user: each case's verdict held to the known faults.
void Try(const std::string &user_name, uid_t user, bool modes) {
  const Work work;
  const fs::path templ = MakeTemplate(work, user_name, user);
  if (::testing::Test::HasFailure()) return;
  KeepInstalledDriver(templ);
  std::vector<Case> cases = Cases(templ, modes);
  RunAll(work, user_name, user, templ, cases);
  std::size_t ok = 0, known = 0;
  std::map<const KnownFault *, std::size_t> still;
  std::set<const KnownFault *> met;  // rows some case ran under
  std::ofstream report("damaged-roots-" + user_name + ".tsv");
  for (const Case &c : cases) {
    report << c.entry.path << '\t' << c.damage->name << '\t' << c.tool->name << '\t' << c.seconds << '\t'
           << c.verdict << '\n';
    const KnownFault *fault = FindKnownFault(c.entry.path, c.damage->name, c.tool->name, user_name);
    met.insert(fault);
    if (c.verdict == "ok") {
      ++ok;
    } else if (fault != nullptr) {
      ++known;
      ++still[fault];
    } else {
      ADD_FAILURE() << c.entry.path << " " << c.damage->name << ", " << c.tool->name << " as " << user_name << ": "
                    << c.verdict;
    }
  }
  // With some cases picked, only the rows they reached are judged.
  for (const KnownFault &fault : KnownFaults())
    if (::fnmatch(fault.user, user_name.c_str(), 0) == 0 && !still.contains(&fault) &&
        (AllPicked() || met.contains(&fault)))
      ADD_FAILURE() << "mended: " << fault.entry << " " << fault.damage << ", " << fault.tool << " as " << fault.user
                    << " (" << fault.why << "): remove its row from the known faults";
  std::cout << cases.size() << " runs as " << user_name << ": " << ok << " ok, " << known << " known faults\n";
}

TEST(DamagedRoot, AsItsOwner) { Try("owner", ::geteuid(), false); }

TEST(DamagedRoot, ModesAsAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the tools as another user";
  Try("nobody", kAnotherUser, true);
}

}  // namespace
}  // namespace melv::test::damage
