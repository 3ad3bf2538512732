// The settings library stands in floors, the item store at the ground: a
// file includes headers of its own floor and of the floors below it, never
// of one above. The sources are read from the tree as they stand; a folder
// or public header that no floor names fails, so a new one is placed when
// it is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace core_floors_test {

namespace fs = std::filesystem;

// One layer of the library. A floor's index in the table is its height, and a file may include
// headers of its own floor or of any with a lower index. A header entry that ends in '/' is a
// prefix: every public header under that folder stands on the floor.
struct Floor {
  const char *name;
  std::vector<std::string> folders;  // under core/, with their subfolders
  // Public headers (as included) whose source file has another name or
  // that have none; any other public header stands on the floor of the
  // source file that bears its name.
  std::vector<std::string> headers;
};

// From the ground up.
const std::vector<Floor> &Floors() {
  // Built once on first call. Only the relative order of the indices matters, so a floor added
  // between two others shifts those above it without changing any verdict among them.
  static const std::vector<Floor> floors = {
      {"store",
       {"store"},
       {"core/items.hpp", "core/item_bytes.hpp", "core/item_ids.hpp", "core/model_names.hpp", "core/model_types.hpp",
        "core/dialog_ids.hpp", "core/model_tables.hpp", "core/model_database.hpp", "core/model_lookups.hpp", "core/dialog_types.hpp",
        "core/lookup_types.hpp", "core/settings_context.hpp", "core/control_extra.hpp", "core/context_modes.hpp",
        "core/font_items.hpp", "core/free_size_slot.hpp", "core/job_text_record.hpp", "core/wide_text.hpp",
        "core/hooks.hpp", "core/description/finishing_inputs.hpp", "core/work/"}},
      {"system", {"system"}, {"core/system_services.hpp", "core/driver_folder.hpp"}},
      {"description", {"description"}, {"core/description/link_table.hpp", "core/description/conditions.hpp"}},
      {"lists", {"user_lists"}, {"core/user_lists.hpp"}},
      {"rules", {"rules"}, {"core/description/rule_evaluation.hpp"}},
      {"settings", {"settings"}, {"core/devmode.hpp"}},
      {"persistence",
       {"persistence"},
       {"core/persistence/device_options.hpp", "core/persistence/font_lists.hpp", "core/persistence/plugins.hpp",
        "core/persistence/remote_mgmt.hpp"}},
      {"features",
       {"feature_modules", "chapters", "command_tables"},
       {"core/chapters.hpp", "core/command_tables.hpp", "core/feature_module_table.hpp"}},
      {"context", {"context"}, {"core/context.hpp"}},
  };
  return floors;
}

// Folders of core/ that hold no library source.
const std::set<std::string> kNotLibrary = {"include", "model", "modelgen"};

// Forward slashes on every platform, so keys built from paths match the include strings, which are
// written with '/'.
std::string Slashed(const fs::path &path) { return path.generic_string(); }

// Only .cpp and .hpp files are mapped, walked or placed; a file with another extension is ignored
// everywhere.
bool IsSource(const fs::path &path) { return path.extension() == ".cpp" || path.extension() == ".hpp"; }

// The quoted includes of a file, in order.
std::vector<std::string> QuotedIncludes(const fs::path &file) {
  // A file that cannot be opened gives an empty list, because getline fails at once. A line whose
  // first non-blank is not '#' is skipped, and so is a commented-out include. Blanks may sit
  // before and after '#'. Angle-bracket includes are passed over because only '"' is searched for.
  // Example: `  #  include "core/items.hpp" // x` yields core/items.hpp.
  std::ifstream in(file);
  std::vector<std::string> includes;
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') continue;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
    const size_t open = line.find('"', at + 7);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) includes.push_back(line.substr(open + 1, close - open - 1));
  }
  return includes;
}

// One climb: a file of a floor that includes a header of a higher one.
struct Climb {
  // Path under core/, such as high/open.cpp or include/core/work/state.hpp.
  std::string file;  // under core/
  std::string header;
  // `from` and `to` are floor names, kept for the failure message.
  std::string from;
  std::string to;
};

struct Findings {
  std::vector<Climb> climbs;
  std::vector<std::string> unplaced;  // folders, headers and includes no floor names
};

// The floors of the tree under `core` (a folder laid out as the library's):
// every file's includes against the table.
class FloorMap {
 public:
  // Four maps are built. folderFloor_ gives each floor folder its floor; a folder named twice
  // keeps the later floor. listed_ gives each listed header its floor. sourceFloor_ places every
  // .cpp and .hpp file found under a floor folder. sourceNames_ holds, for each .cpp stem, the set
  // of floors where a source of that stem lives. A named folder that is not on disk is skipped
  // without a report.
  FloorMap(const fs::path &core, const std::vector<Floor> &floors) : core_(core) {
    for (size_t n = 0; n < floors.size(); ++n) {
      for (const std::string &folder : floors[n].folders) folderFloor_[folder] = n;
      for (const std::string &header : floors[n].headers) listed_[header] = n;
    }
    for (const auto &[folder, floor] : folderFloor_) {
      if (!fs::is_directory(core_ / folder)) continue;
      for (const auto &entry : fs::recursive_directory_iterator(core_ / folder)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
        const std::string relative = Slashed(fs::relative(entry.path(), core_));
        sourceFloor_[relative] = floor;
        // Only .cpp stems are recorded, so a private .hpp never places a public header of the same
        // name.
        if (entry.path().extension() == ".cpp") sourceNames_[entry.path().stem().string()].insert(floor);
      }
    }
  }

  // Three passes. First, a top-level directory of core that is neither a floor folder nor in
  // kNotLibrary is reported; top-level files are not looked at. Second, each public header under
  // include/ gets a floor from PublicFloor, or is reported. Third, each placed file's quoted
  // includes are resolved. A climb is any include whose floor index is higher than the includer's.
  // An unresolved include is reported only when it starts with core/; includes of other libraries
  // pass.
  Findings Walk(const std::vector<Floor> &floors) const {
    Findings found;
    for (const auto &entry : fs::directory_iterator(core_)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && !kNotLibrary.count(name) && !folderFloor_.count(name)) {
        found.unplaced.push_back("folder core/" + name);
      }
    }
    // Work on a copy, so Walk stays const and a second walk does not see the headers added by the
    // first.
    std::map<std::string, size_t> files = sourceFloor_;
    const fs::path publicRoot = core_ / "include";
    if (fs::is_directory(publicRoot)) {
      for (const auto &entry : fs::recursive_directory_iterator(publicRoot)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
        // Relative to include/, so the header reads as it is included (core/store.hpp) and matches
        // the listed_ keys.
        const std::string header = Slashed(fs::relative(entry.path(), publicRoot));
        if (std::optional<size_t> floor = PublicFloor(header)) {
          files[Slashed(fs::relative(entry.path(), core_))] = *floor;
        } else {
          found.unplaced.push_back("header " + header);
        }
      }
    }
    // files is ordered by path, so climbs and include findings come out sorted by file.
    for (const auto &[file, floor] : files) {
      for (const std::string &include : QuotedIncludes(core_ / file)) {
        std::optional<size_t> target = IncludedFloor(file, include);
        if (!target) {
          if (include.rfind("core/", 0) == 0) found.unplaced.push_back("include " + include + " of " + file);
          continue;
        }
        // Example from the scratch tree: low/more.cpp (floor 0) includes core/open.hpp. By the
        // stem of high/open.cpp that header is on floor 1, and 1 > 0, so the climb is
        // {low/more.cpp, core/open.hpp, low, high}.
        if (*target > floor) found.climbs.push_back({file, include, floors[floor].name, floors[*target].name});
      }
    }
    return found;
  }

 private:
  // Three tries, in this order: an exact listing; then the first prefix listing, in map order,
  // that the header starts with; then a .cpp of the same stem that stands on exactly one floor. If
  // the stem is on two floors or on none, the header is unplaced. Example: core/store.hpp has stem
  // store, and low/store.cpp is the only match, so floor 0.
  std::optional<size_t> PublicFloor(const std::string &header) const {
    if (auto it = listed_.find(header); it != listed_.end()) return it->second;
    for (const auto &[prefix, floor] : listed_) {
      if (prefix.back() == '/' && header.rfind(prefix, 0) == 0) return floor;
    }
    // The stem drops the folder, so core/work/x.hpp could be placed by an x.cpp in any floor
    // folder.
    const std::string stem = fs::path(header).stem().string();
    auto named = sourceNames_.find(stem);
    if (named != sourceNames_.end() && named->second.size() == 1) return *named->second.begin();
    return std::nullopt;
  }

  // A public header by its name; a private one beside the includer or
  // under core/.
  std::optional<size_t> IncludedFloor(const std::string &includer, const std::string &include) const {
    // An include starting with core/ is always taken as public and is never looked up beside the
    // includer.
    if (include.rfind("core/", 0) == 0) return PublicFloor(include);
    // Example: ../high/detail.hpp included from low/more.cpp normalizes to high/detail.hpp, a file
    // on the high floor.
    const std::string beside = Slashed((fs::path(includer).parent_path() / include).lexically_normal());
    if (auto it = sourceFloor_.find(beside); it != sourceFloor_.end()) return it->second;
    // The second try takes the include as a path from core/, as in high/detail.hpp written
    // plainly.
    if (auto it = sourceFloor_.find(include); it != sourceFloor_.end()) return it->second;
    return std::nullopt;
  }

  fs::path core_;
  std::map<std::string, size_t> folderFloor_;
  std::map<std::string, size_t> listed_;
  // Keys are paths under core/ for files in floor folders only; Walk adds the public headers to
  // its own copy.
  std::map<std::string, size_t> sourceFloor_;
  std::map<std::string, std::set<size_t>> sourceNames_;
};

TEST(CoreFloors, NoFileIncludesAHigherFloor) {
  // The constructor and Walk must get the same table: Walk turns the indices the maps hold into
  // names through it.
  const Findings found = FloorMap(fs::path(MELV_SOURCE_DIR) / "core", Floors()).Walk(Floors());
  // ADD_FAILURE, not ASSERT, so every stray and every climb is listed in one run.
  for (const std::string &what : found.unplaced) ADD_FAILURE() << what << " stands on no floor";
  for (const Climb &climb : found.climbs) {
    ADD_FAILURE() << climb.file << " (" << climb.from << ") includes " << climb.header << " (" << climb.to << ")";
  }
}

// A scratch tree, one file per case, read as the library's is.
class FloorCheck : public ::testing::Test {
 protected:
  // Each test gets its own folder, cleared first so files from an earlier run add no findings. In
  // the baseline, high/open.cpp includes a low header, which is a downward include, so the
  // baseline on its own gives no findings.
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("core_floors_" + std::string(::testing::UnitTest::GetInstance()
                                                                               ->current_test_info()
                                                                               ->name()));
    fs::remove_all(root_);
    for (const char *folder : {"include/core/work", "low", "high"}) fs::create_directories(root_ / folder);
    Write("low/store.cpp", "#include \"core/store.hpp\"\n");
    Write("include/core/store.hpp", "#pragma once\n");
    Write("high/open.cpp", "#include \"core/open.hpp\"\n#include \"core/store.hpp\"\n");
    Write("include/core/open.hpp", "#pragma once\n#include \"core/store.hpp\"\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writing into a missing folder fails silently, which is why the case loop creates the parent
  // first.
  void Write(const std::string &file, const std::string &text) { std::ofstream(root_ / file) << text; }

  Findings Walk() const {
    // The trailing '/' makes core/work/ a prefix: any public header under include/core/work stands
    // on low.
    const std::vector<Floor> floors = {{"low", {"low"}, {"core/work/"}}, {"high", {"high"}, {}}};
    return FloorMap(root_, floors).Walk(floors);
  }

  fs::path root_;
};

TEST_F(FloorCheck, FindsEveryKindOfClimbAndStray) {
  const struct {
    const char *name;
    const char *file;
    const char *text;
    const char *climbFile;  // null: none
    const char *unplaced;   // null: none
  } cases[] = {
      {"downward include", "low/more.cpp", "#include \"core/store.hpp\"\n", nullptr, nullptr},
      {"public header of a higher floor", "low/more.cpp", "#include \"core/open.hpp\"\n", "low/more.cpp", nullptr},
      {"private header of a higher floor", "low/more.cpp", "#include \"high/detail.hpp\"\n", "low/more.cpp", nullptr},
      {"private header by a relative path", "low/more.cpp", "#include \"../high/detail.hpp\"\n",
       "low/more.cpp", nullptr},
      {"listed folder of headers", "include/core/work/state.hpp", "#include \"core/open.hpp\"\n",
       "include/core/work/state.hpp", nullptr},
      {"header with no floor", "include/core/orphan.hpp", "#pragma once\n", nullptr, "header core/orphan.hpp"},
      {"include of no known header", "low/more.cpp", "#include \"core/missing.hpp\"\n", nullptr,
       "include core/missing.hpp of low/more.cpp"},
      {"folder with no floor", "stray/any.cpp", "\n", nullptr, "folder core/stray"},
  };
  // Each case adds a single file to the baseline, walks, and removes the file again, so no case
  // sees another's file.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Puts a private header on the high floor for the two private-header cases; in the other cases
    // nothing includes it.
    Write("high/detail.hpp", "#pragma once\n");
    fs::create_directories((root_ / c.file).parent_path());
    Write(c.file, c.text);
    const Findings found = Walk();
    std::vector<std::string> climbs;
    for (const Climb &climb : found.climbs) climbs.push_back(climb.file);
    // Only the climbing file names are compared, and the list must be exactly that one file or
    // empty.
    EXPECT_EQ(climbs, c.climbFile ? std::vector<std::string>{c.climbFile} : std::vector<std::string>{});
    std::vector<std::string> unplaced = found.unplaced;
    EXPECT_EQ(unplaced, c.unplaced ? std::vector<std::string>{c.unplaced} : std::vector<std::string>{});
    fs::remove(root_ / c.file);
    // Removes the folder the stray-folder case created; the other cases' parent folders belong to
    // the baseline.
    fs::remove_all(root_ / "stray");
  }
}

}  // namespace core_floors_test
