// Document names from applications and the spooler are any UTF-16: through
// the device's byte codes and the JOBNAME line, under code pages 1252 and
// 932, the line stays one quoted PJL line of at most 255 bytes that
// melvdump's PJL reader takes without a fault, the name never holds a
// control byte or a double quote, and no double-byte character is split.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gr64/device_codes.hpp"
#include "gr64/writer/job_blocks.hpp"
#include "pjl.hpp"
#include "plat/testing.h"
#include "plat/text.h"

namespace {

struct CountingSink : melv::dump::Sink {
  int problems = 0;
  void on_block(const melv::dump::Block &) override {}
  void on_raw(const melv::dump::RawData &) override {}
  void on_record(const melv::dump::Record &) override {}
  void on_problem(const melv::dump::Problem &) override { ++problems; }
};

std::string g_root;
unsigned g_codePage = 0;

// The system code page the conversion uses.
void UseCodePage(unsigned codePage) {
  if (g_root.empty()) {
    // scripts/fuzz gives the run a root of its own.
    if (const char *given = std::getenv("MELVPLAT_ROOT"); given != nullptr && *given != '\0') {
      g_root = given;
    } else {
      g_root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
      if (::mkdtemp(g_root.data()) == nullptr) std::abort();
    }
    PlatTestSetRoot(g_root.c_str());
  }
  if (codePage == g_codePage) return;
  std::ofstream(std::filesystem::path(g_root) / "platform.ini")
      << "[system]\nansi_code_page = " << codePage << "\n";
  PlatTestReloadSettings();
  g_codePage = codePage;
  if (GetACP() != codePage) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4097) return 0;
  const unsigned codePage = (data[0] & 1) != 0 ? 932 : 1252;
  UseCodePage(codePage);
  std::u16string name((size - 1) / 2, u'\0');
  for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
  std::vector<uint8_t> codes(name.size() * 2 + 1);
  const uint32_t length = GrUnicodeToDeviceCodes(codes.data(), name.data(),
                                                  static_cast<uint32_t>(name.size() * sizeof(char16_t)),
                                                  kDeviceCodesMode);
  if (length > name.size() * 2) std::abort();
  char line[kJobNameLineLimit];
  const uint32_t bytes = OutBuildJobNameLine(reinterpret_cast<const char *>(codes.data()), length, codePage, line);
  if (bytes > kJobNameLineLimit) std::abort();

  melv::dump::Block block;
  block.code = 0xF3;
  block.length = bytes;
  block.payload = melv::dump::Bytes(reinterpret_cast<const uint8_t *>(line), bytes);
  block.kind = melv::dump::classify_job_text(block.payload);
  if (block.kind != melv::dump::BlockKind::job_name) std::abort();
  CountingSink sink;
  melv::dump::Options options;
  melv::dump::Summary summary;
  melv::dump::Reporter reporter(sink, options, summary);
  melv::dump::check_text_block(block, reporter);
  if (sink.problems != 0) std::abort();

  // The name between the quotes: no control byte, no quote, and every
  // double-byte character whole.
  constexpr uint32_t kPrefix = 20, kSuffix = 3;
  for (uint32_t i = kPrefix; i < bytes - kSuffix; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (IsDBCSLeadByteEx(codePage, c)) {
      if (i + 1 >= bytes - kSuffix) std::abort();
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F || c == '"') std::abort();
  }
  return 0;
}
