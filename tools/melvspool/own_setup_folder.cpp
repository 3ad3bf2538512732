// melvprint's own set-up folder (see own_setup_folder.hpp).
#include "own_setup_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "plat/host.h"
#include "tool_convention.hpp"
#include "tool_machine.hpp"

namespace melv::spool {

namespace fs = std::filesystem;

namespace {

// The driver's files: the name in the driver folder and the built file.
struct DriverFile {
  const char *name;
  const char *built;
};
constexpr DriverFile kLibraries[] = {
    {"melvgr.dll", MELVPRINT_GR_FILE},     {"melvui.dll", MELVPRINT_UI_FILE},
    {"melvout.DLL", MELVPRINT_OUT_FILE},   {"MELVUIUS.DLL", MELVPRINT_UIUS_FILE},
    {"MELVUIGM.DLL", MELVPRINT_UIGM_FILE}, {"MELVCIXX.DLL", MELVPRINT_PICTURES_FILE},
};

// The driver's default files, installed with it: the driver data ini with
// the stamps a printer starts with and the default settings file naming the
// presets and quality sets a printer gets on its set-up and first use.
constexpr const char *kDefaultFiles[] = {"melvdata.ini", "kestro.nsb", "standard.nsd", "longedge.nsd",
                                         "shortedg.nsd", "text.nsq",   "photo.nsq"};

constexpr const char *kDriverIni =
    "; melvprint's printer: the built driver and the model's description.\n"
    "[Driver]\n"
    "Name = Kestro MELV Driver\n"
    "DriverPath = melvgr.dll\n"
    "DataFile = kestro.mdd\n"
    "ConfigFile = melvui.dll\n"
    "DependentFiles = melvout.DLL, MELVUIUS.DLL, MELVUIGM.DLL, MELVCIXX.DLL";
// The cache file's name beside the data file, as the driver looks for it.
constexpr const char *kDescriptionCache = "kestro.BCS";
constexpr const char *kDescription = "kestro.mdd";

fs::path program_folder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : program.parent_path();
}

// Whether a file can be read: 0, or the system's error number.
int readable(const fs::path &file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat status {};
  const int error = ::fstat(fd, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : S_ISDIR(status.st_mode) ? EISDIR : ESPIPE;
  ::close(fd);
  return error;
}

}  // namespace

BuildFiles find_build_files() {
  const fs::path folder = program_folder();
  const fs::path share = folder.parent_path() / "share/melv";
  BuildFiles files{(folder.parent_path() / "lib").string(), (share / kDescription).string(),
                   (share / kDescriptionCache).string(), (share / "defaults").string()};
  std::error_code ec;
  if (!fs::exists(files.description, ec)) {
    files.description = MELVPRINT_SOURCE_DESCRIPTION;
    files.description_cache = MELVPRINT_DESCRIPTION_CACHE;
    files.defaults = MELVPRINT_SOURCE_DEFAULTS;
  }
  if (!fs::exists(files.description_cache, ec)) files.description_cache.clear();
  return files;
}

std::string build_file_of(const std::string &name, const BuildFiles &files) {
  for (const DriverFile &file : kLibraries)
    if (name == file.name) return (fs::path(files.libraries) / file.built).string();
  if (name == kDescription) return fs::absolute(files.description).string();
  if (name == kDescriptionCache && !files.description_cache.empty())
    return fs::absolute(files.description_cache).string();
  for (const char *file : kDefaultFiles)
    if (name == file) return fs::absolute(fs::path(files.defaults) / file).string();
  return {};
}

std::string own_setup_ini(const BuildFiles &files) {
  std::string ini = kDriverIni;
  if (!files.description_cache.empty()) ini += std::string(", ") + kDescriptionCache;
  for (const char *file : kDefaultFiles) ini += std::string(", ") + file;
  return ini + "\n";
}

int make_own_setup_folder(const std::string &folder, const BuildFiles &files, std::string &why) {
  // A default file that cannot be read is named where it lies, before a
  // link to it is made: the set-up would name the link.
  for (const char *file : kDefaultFiles)
    if (const int error = readable(fs::absolute(fs::path(files.defaults) / file))) {
      why = (fs::absolute(fs::path(files.defaults) / file)).string() + ": cannot read: " + std::strerror(error);
      return tool::kExitFileError;
    }
  const fs::path dir = folder;
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (const int error = tool::make_owner_folders(dir.string())) {
    why = "cannot make " + dir.string() + ": " + std::strerror(error);
    return tool::kExitFileError;
  }
  const auto link = [&](const std::string &name) {
    if (!ec) fs::create_symlink(build_file_of(name, files), dir / name, ec);
  };
  for (const DriverFile &file : kLibraries) link(file.name);
  link(kDescription);
  // Linked after the data file, so it is not older than the link to it.
  if (!files.description_cache.empty()) link(kDescriptionCache);
  for (const char *file : kDefaultFiles) link(file);
  if (ec) {
    why = "cannot gather the driver's files in " + dir.string() + ": " + ec.message();
    return tool::kExitFileError;
  }
  if (const int error = tool::write_owner_file((dir / "driver.ini").string(), own_setup_ini(files))) {
    why = "cannot write " + (dir / "driver.ini").string() + ": " + std::strerror(error);
    return tool::kExitFileError;
  }
  return 0;
}

std::string own_setup_damage(const std::string &dir, std::string_view ini,
                             const std::vector<std::pair<std::string, std::string>> &files, BuildFiles build) {
  struct stat st {};
  // A set-up with another description has no cache file.
  if (::lstat((fs::path(dir) / kDescriptionCache).c_str(), &st) != 0) build.description_cache.clear();
  const fs::path ini_path = fs::path(dir) / "driver.ini";
  if (ini != own_setup_ini(build)) return tool::display_name(ini_path.string()) + ": not the driver.ini it was made with";
  for (const auto &[name, bytes] : files) {
    const std::string built = build_file_of(name, build);
    const fs::path path = fs::path(dir) / name;
    // melvprint's own link leads where its set-up chose (another
    // description); a file in its place holds the build's bytes.
    if (built.empty() || (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) continue;
    std::string expected;
    int error = 0;
    if (!tool::read_file(built, expected, error, tool::kLargestInput, tool::InputKind::regular_file))
      return tool::display_name(built) + ": cannot read: " + std::strerror(error);
    if (bytes != expected)
      return tool::display_name(path.string()) + ": not the build's " + tool::display_name(built) + " (" +
             std::to_string(bytes.size()) + " bytes rather than " + std::to_string(expected.size()) + ")";
  }
  return {};
}

bool is_own_setup_folder(const std::string &dir) {
  char root[4096];
  const DWORD length = PlatHostStateRoot(root, sizeof root);
  if (length == 0 || length >= sizeof root) return false;
  std::error_code ec;
  const fs::path own = fs::absolute(fs::path(std::string(root, length)) / tool::kOwnDriverFolder, ec);
  const fs::path given = fs::absolute(dir, ec);
  return (own.lexically_normal() / "").lexically_normal() == (given.lexically_normal() / "").lexically_normal();
}

}  // namespace melv::spool
