// Libraries under platform names: the test's own probe libraries and the
// stand-ins of companion libraries that live outside the system
// (tests/companions/). A tool does the same by hand: PlatHostPath gives the
// host file of a platform name, and the library is copied there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "standin_faults.h"

namespace melv::test {

// Copies a built library to the host file of `platform_path` (folders made
// as needed). The copy replaces an older one in one step, so a library that
// is still mapped keeps its old file.
void install_module(std::u16string_view platform_path, const std::filesystem::path &library);

// The stand-ins of tests/companions/ and the project's own companions of
// platform/companions/.
enum class StandIn {
  NVPNInf,       // "NVPNInf.dll", print notification
  NrvTsehl,      // "nrvtsehl.dll", terminal-server test
  UiControl,     // a UI-control plug-in (any file name)
  JobControl,    // "NRVJC64.DLL", the project's job-control library
  BidiManager,   // "nrvbma64.dll", the project's bidirectional manager
  RemoteConfig,  // "NVBIDISS.dll", the project's remote-configuration library
  ToolbarUi,     // "TBUI64.dll", the project's toolbar UI component
};

enum class CompanionMode {
  Working,  // installed; its exports answer as their contract's success
  Missing,  // no file: LoadLibraryW fails with ERROR_MOD_NOT_FOUND
  Failing,  // installed; every export answers its contract's failure
};

// Puts a stand-in under `platform_path` in the given mode (Failing sets the
// named fault PLAT_FAULT_COMPANION_FAILING "<file name in lower case>", which the
// fresh-root listener clears after the test).
void install_companion(std::u16string_view platform_path, StandIn which, CompanionMode mode);

// The calls a companion recorded in this test's root, one line each
// ("<call> <arguments> -> <result>"), by its file name in lower case.
std::vector<std::string> companion_calls(std::string_view file_name);
// Forgets the calls a companion recorded so far.
void forget_companion_calls(std::string_view file_name);

// Puts the test program of tests/companions/program.c under `platform_path`
// (a host executable, started by CreateProcessW).
void install_program(std::u16string_view platform_path);
// What the started test programs logged in this test's root, one line each
// in start order: "<program's platform path>|<its current folder>".
std::vector<std::string> started_programs();

}  // namespace melv::test
