// The shared bidi configuration ini, which every user of the machine may
// write, as a printer's section that the next context promotes, and as a
// print server's copy applied to the local one. The first byte chooses the
// context (bit 0: one that may write printer data) and the server's
// printer name (bit 1: the printer's own, else "\\srv\Kestro[1]"); the
// rest is the file's text. The lock-information items never change, and
// the context's printer name is its own again afterwards.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/driver_folder.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/remote_mgmt.hpp"
#include "file_helpers.hpp"
#include "fuzz_printer.hpp"
#include "plat/spooler.h"

namespace {

constexpr uint16_t kFirstLockItem = 10386;
constexpr uint16_t kLastLockItem = 10434;

struct Setup {
  melv::fuzz::FuzzPrinter user;
  SettingsContext *administrator = nullptr;
  std::vector<uint8_t> administratorFresh;
  std::u16string copy;
};

// The fuzz printer's context and one of its administrator.
Setup Open() {
  Setup s;
  s.user = melv::fuzz::OpenFuzzPrinter();
  PlatSpoolerActAsAdministrator(TRUE);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE administrator = nullptr;
  if (!OpenPrinterW(u"Kestro A", &administrator, &all)) abort();
  s.administrator = CfgOpenContext(administrator, administrator, nullptr, kModeCommandString);
  if (!s.administrator) abort();
  s.administratorFresh.assign(s.administrator->buffer, s.administrator->buffer + kSettingsBufferSize);
  char16_t ini[kPathChars];
  const std::u16string bidi = PerGetBidiIniPath(s.user.context, ini);
  CreateDirectoryW(bidi.substr(0, bidi.rfind(u'\\')).c_str(), nullptr);
  s.copy = std::u16string(CfgGetDriverDirectory(s.user.context)) + u"server_copy.ini";
  return s;
}

std::vector<uint64_t> Locks(SettingsContext *context) {
  std::vector<uint64_t> values;
  for (uint32_t id = kFirstLockItem; id <= kLastLockItem; ++id)
    values.push_back(CfgGetItemValue(context, static_cast<uint16_t>(id)));
  return values;
}

void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "bidi ini: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup = Open();
  if (size < 1) return 0;
  const bool administrator = data[0] & 1;
  SettingsContext *context = administrator ? setup.administrator : setup.user.context;
  const std::vector<uint8_t> &fresh = administrator ? setup.administratorFresh : setup.user.fresh;
  std::memcpy(context->buffer, fresh.data(), fresh.size());
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  char16_t path[kPathChars];
  PerGetBidiIniPath(context, path);
  melv::test::put_file(path, text);
  const std::vector<uint64_t> locks = Locks(context);

  PerPromoteBidiIniSettings(context);
  Check(Locks(context) == locks, "a promotion changed a lock");

  melv::test::put_file(setup.copy.c_str(), text);
  RemoteMgmtApi api{};
  const std::u16string server = data[0] & 2 ? u"Kestro A" : u"\\\\srv\\Kestro[1]";
  std::memcpy(api.serverPrinterName, server.c_str(), server.size() * sizeof(char16_t));
  PerApplyServerBidiIni(setup.copy.c_str(), &api, context);
  Check(Locks(context) == locks, "a server copy changed a lock");
  Check(std::u16string(context->work->context.printerName) == u"Kestro A", "the printer name was not given back");
  return 0;
}
