// driver.ini files from outside (the folders melvspool installs drivers
// from) through the parser. Checks: a file it takes names only plain file
// names, and the required ones; a file it refuses has its problems named.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver_ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  melv::spool::DriverIni ini;
  std::vector<std::string> problems;
  const bool ok = melv::spool::parse_driver_ini(std::string(reinterpret_cast<const char *>(data), size), ini, problems);
  if (ok != problems.empty()) std::abort();
  if (!ok) return 0;
  if (ini.name.empty() || ini.driver_path.empty() || ini.data_file.empty() || ini.config_file.empty()) std::abort();
  for (const std::string &file : ini.files())
    if (!melv::spool::is_plain_file_name(file)) std::abort();
  return 0;
}
