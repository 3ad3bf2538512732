// A settings file from another user, a package or an older driver, read
// into a settings context with the flags the driver's callers pass, in the
// code pages 1252 and 932, and (the fifth bit of the first byte) written
// out again; the sixth bit runs it in melvui's build, whose refusals tell
// the user (with the file's path, by one of the two messages only). The
// first byte chooses the flags, the second the code page,
// the rest is the file. Every input starts from a printer without lists. After every
// transfer the context's device mode must still be the driver's (sizes,
// private tag, area bases) and its font lists its own; the context is then
// put back as it was opened.
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_bytes.hpp"
#include "core/buffer_fields.hpp"
#include "core/build_variant.hpp"
#include "core/hooks.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/settings_snapshot.hpp"
#include "plat/devmode.h"
#include "plat/files.h"
#include "file_helpers.hpp"
#include "fuzz_printer.hpp"

namespace {

// The flags of the import's callers: plain, exact and unfiltered imports,
// presets, quality files and sets, stamps, custom sizes, the device data,
// the language and "nsd" sections, area 3, the driver's own section.
constexpr uint32_t kImportFlags[] = {0,     1,      0x8001, 0x8004, 0x10,   0x1010, 0x2010, 0x20,
                                     0x80,  0x200,  0x2004, 0x101,  0x801,  0x1001, 0x9,    0x20001};
constexpr unsigned kCodePages[] = {1252, 932};

using melv::fuzz::Get16;

void Check(SettingsContext *context, const std::vector<uint64_t> &fonts) {
  const uint8_t *d = context->buffer;
  bool whole = Get16(d + offsetof(DEVMODEW, dmSize)) == kPublicDevmodeSize &&
               Get16(d + offsetof(DEVMODEW, dmDriverExtra)) == kPrivateDevmodeSize &&
               CfgBufGetPrivateTag(d) == CfgGetConstant(context, ConstantSlot::PrivateTag) &&
               CfgBufGetPrivateSize(d) == kPrivateDevmodeSize;
  for (int area = 1; area <= 3; ++area) whole = whole && Get16(d + kAreaBaseField[area]) == kAreaBase[area];
  for (uint16_t id = melv::item::kdmFontTableNum; id <= melv::item::kdmOptionFont; ++id) {
    whole = whole && CfgGetItemValue(context, id) == fonts[id - melv::item::kdmFontTableNum];
  }
  if (whole) return;
  fprintf(stderr, "the context's device mode or font lists changed: dmSize %u, dmDriverExtra %u, bases %u %u %u\n",
          Get16(d + offsetof(DEVMODEW, dmSize)), Get16(d + offsetof(DEVMODEW, dmDriverExtra)),
          Get16(d + kAreaBaseField[1]), Get16(d + kAreaBaseField[2]), Get16(d + kAreaBaseField[3]));
  __builtin_trap();
}

const char16_t *g_input = nullptr;

void CheckMessage(SettingsContext *, uint32_t textId, const char16_t *path) {
  const bool known = textId == kSettingsFileRefusedMessage || textId == kSettingsFileLockedMessage;
  if (known && path && g_input && std::u16string(path) == g_input) return;
  fprintf(stderr, "a settings-file message %u for another file\n", textId);
  __builtin_trap();
}

struct Fixture {
  melv::fuzz::FuzzPrinter printer = melv::fuzz::OpenFuzzPrinter(true);
  SettingsSnapshot fresh;
  std::vector<uint64_t> fonts;
  std::u16string in;
  std::u16string out;
  std::u16string ini;

  Fixture() {
    if (!CfgTakeSettingsSnapshot(printer.context, &fresh)) abort();
    for (uint16_t id = melv::item::kdmFontTableNum; id <= melv::item::kdmOptionFont; ++id) {
      fonts.push_back(CfgGetItemValue(printer.context, id));
    }
    ini = CfgGetPrinterIniPath(printer.context);
    const std::u16string folder = ini.substr(0, ini.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    in = folder + u"\\in.nst";
    out = folder + u"\\out.nst";
    g_input = in.c_str();
    CoreHooks hooks{};
    hooks.showSettingsFileMessage = CheckMessage;
    CfgSetHooks(&hooks);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Fixture f;
  if (size < 2 || size > 200000) return 0;
  const uint32_t flags = kImportFlags[data[0] % std::size(kImportFlags)];
  DeleteFileW(f.ini.c_str());
  melv::fuzz::UseCodePage(f.printer, kCodePages[data[1] % std::size(kCodePages)]);
  SettingsContext *context = f.printer.context;
  CfgSetBuildVariant((data[0] & 0x20) ? CoreVariant::Ui : CoreVariant::Exc);
  if (!melv::test::put_file(f.in.c_str(), std::string(reinterpret_cast<const char *>(data + 2), size - 2))) abort();
  PerImportSettings(f.printer.handle, f.in.c_str(), flags, context);
  Check(context, f.fonts);
  if (data[0] & 0x10) {
    PerExportSettings(f.printer.handle, f.out.c_str(), kFileUnfiltered | kFileExport, context);
    Check(context, f.fonts);
  }
  CfgRestoreSettingsSnapshot(context, &f.fresh);
  return 0;
}
