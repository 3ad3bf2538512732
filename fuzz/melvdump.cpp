// A MELV print stream from outside through the whole decoder, the check and
// the dump: once as it is, once with a declared raw range taken from its
// last bytes.
#include <cstdint>
#include <ostream>

#include "cli.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::ostream null(nullptr);
  melv::dump::CliOptions options;
  options.check = true;
  options.print.records = true;
  options.print.pjl = true;
  const melv::dump::Bytes stream(data, size);
  melv::dump::run_on_bytes("fuzz", stream, options, null, null);
  if (size >= 8) {
    const std::uint64_t offset = (data[size - 1] | (data[size - 2] << 8)) % size;
    options.decode.raw = {{offset, std::uint64_t{data[size - 3]} + 1}};
    options.print.show_secrets = true;
    options.print.page = 1 + data[size - 4] % 3;
    melv::dump::run_on_bytes("fuzz", stream, options, null, null);
  }
  return 0;
}
