// What a tool's run on a damaged root came to, judged as its user would:
// it did its work (a job with the user's settings in its stream), or it
// stopped with exit 3 and one line naming the entry at fault and a repair
// that then works. Anything else is a dead end.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "root_copy.hpp"
#include "tool_runs.hpp"

namespace melv::test::damage {

// The tools a damaged root meets.
struct ToolCase {
  const char *name;     // as the tables name it
  const char *program;  // its messages start "program: "
  std::vector<std::string> (*args)(const Session &session);
  // Empty when a run that exited 0 did its work right, else what is wrong.
  std::string (*wrong)(const Session &session, const Run &run);
};
const std::vector<ToolCase> &Tools();

// The settings the template's save and secret gave the printer.
inline constexpr const char *kPrinter = "Kestro MELV";
inline constexpr const char *kDriverFolder = "drives/c/Windows/system32/spool/drivers/x64/3";

// The driver folder's files as the template's add installed them, by name
// and hash; an add that exits 0 leaves them so.
void KeepInstalledDriver(const fs::path &template_root);

// Runs `tool` on the damaged root and judges it: "ok", or what went wrong.
// `entry` is the damaged entry's path below the root.
std::string Judge(const Session &session, const ToolCase &tool, const std::string &entry,
                  std::chrono::milliseconds limit);

}  // namespace melv::test::damage
