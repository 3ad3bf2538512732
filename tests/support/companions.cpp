// Installing libraries and companion stand-ins under platform names.
#include "companions.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fresh_root.hpp"
#include "plat/testing.h"

namespace melv::test {

namespace {

std::filesystem::path stand_in_file(StandIn which) {
  switch (which) {
    case StandIn::NVPNInf:
      return MELV_STANDIN_NVPNINF;
    case StandIn::NrvTsehl:
      return MELV_STANDIN_NRVTSEHL;
    case StandIn::UiControl:
      return MELV_STANDIN_UICTRL;
    case StandIn::JobControl:
      return MELV_COMPANION_NRVJC64;
    case StandIn::BidiManager:
      return MELV_COMPANION_NRVBMA64;
    case StandIn::RemoteConfig:
      return MELV_COMPANION_NVBIDISS;
    case StandIn::ToolbarUi:
      return MELV_COMPANION_TBUI64;
  }
  std::abort();
}

// PLAT_FAULT_COMPANION_FAILING and the file name in lower case.
std::string failing_fault(std::u16string_view platform_path) {
  // Without a backslash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
  // u"C:\\x\\NVPNInf.dll" gives "nvpninf.dll".
  std::string name = narrow(platform_path.substr(platform_path.rfind(u'\\') + 1));
  // The cast through unsigned char keeps tolower defined for bytes above 127.
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return PLAT_FAULT_COMPANION_FAILING + name;
}

}  // namespace

void install_module(std::u16string_view platform_path, const std::filesystem::path &library) {
  const std::filesystem::path target = host_path(platform_path);
  if (target.empty()) std::abort();  // the layer refuses the name
  std::filesystem::create_directories(target.parent_path());
  // Copying to a side file and renaming it over the target replaces the file in one step.
  // overwrite_existing clears a side file left by an interrupted install.
  const std::filesystem::path temporary = target.string() + ".installing";
  std::filesystem::copy_file(library, temporary, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(temporary, target);
}

void install_companion(std::u16string_view platform_path, StandIn which, CompanionMode mode) {
  const std::string fault = failing_fault(platform_path);
  // The fault is written for every mode and turned off for Working and Missing, so a Failing
  // install earlier in the test does not linger.
  PlatTestSetFault(fault.c_str(), mode == CompanionMode::Failing ? 1 : 0);
  if (mode == CompanionMode::Missing) {
    const std::filesystem::path target = host_path(platform_path);
    std::error_code ignored;
    // Errors such as the file already being absent are ignored. An empty host path means there is
    // nothing to remove.
    if (!target.empty()) std::filesystem::remove(target, ignored);
    return;
  }
  install_module(platform_path, stand_in_file(which));
}

std::vector<std::string> companion_calls(std::string_view file_name) {
  std::vector<std::string> lines;
  std::ifstream in(root() / "companions" / (std::string(file_name) + ".calls"));
  // With no file, as before the companion records anything, the list is empty.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void install_program(std::u16string_view platform_path) { install_module(platform_path, MELV_STANDIN_PROGRAM); }

std::vector<std::string> started_programs() {
  std::vector<std::string> lines;
  std::ifstream in(root() / "programs.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void forget_companion_calls(std::string_view file_name) {
  std::error_code ignored;
  std::filesystem::remove(root() / "companions" / (std::string(file_name) + ".calls"), ignored);
}

}  // namespace melv::test
