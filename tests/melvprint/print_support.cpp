// The melvprint tests' helpers (see print_support.hpp).
#include "print_support.hpp"

#include <fstream>
#include <sstream>

#include "fresh_root.hpp"

namespace melv::test {

namespace {

// A run's exit code and streams.
template <typename Call>
PrintRun Captured(const Call &call) {
  std::ostringstream out, err;
  PrintRun run;
  run.exit = call(out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace

void MakeStateRoot() {
  if (!std::filesystem::exists(root() / "platform.ini")) write_platform_ini("");
}

PrintRun RunMelvprint(std::vector<std::string> args) {
  MakeStateRoot();
  args.insert(args.begin(), {"--root", root().string()});
  return Captured([&](std::ostream &out, std::ostream &err) { return print::Run(args, out, err); });
}

PrintRun PrintRequestRun(print::PrintRequest request) {
  MakeStateRoot();
  request.root = root().string();
  return Captured([&](std::ostream &out, std::ostream &err) { return print::Print(request, out, err); });
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ToolMessages(const std::string &err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("melvprint: ", 0) == 0) lines.push_back(line);
  return lines;
}

std::vector<std::filesystem::path> PortJobFiles() {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(root() / "drives/c/melvprint/port", ec))
    if (entry.path().extension() == ".prn") found.push_back(entry.path());
  return found;
}

}  // namespace melv::test
