// A recording stand-in for the settings-file import and export that the
// user lists run: each call is kept with the section that stood in for the
// printer name, and an import may apply item values per section.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/hooks.hpp"

namespace melv::test {

// A number as UTF-16 text, for the keys and sections of the lists.
inline std::u16string Number(uint64_t n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

struct ListTransfer {
  bool save;
  std::u16string path;
  uint32_t flags;
  std::u16string section;  // PrinterNameText during the transfer
};

class ListTransfers {
 public:
  // Sets the import and export slots; the fixture resets the hooks.
  static void install() {
    const CoreHooks hooks = recording_hooks();
    CfgSetHooks(&hooks);
  }
  // The hooks with the two recording slots (others default), emptied of
  // earlier calls, for a test that sets more slots.
  static CoreHooks recording_hooks() {
    calls().clear();
    on_import() = nullptr;
    CoreHooks hooks{};
    hooks.importSettings = [](HANDLE, const char16_t *path, uint32_t flags, SettingsContext *context) {
      calls().push_back({false, path, flags, context->work->context.printerName});
      if (on_import()) on_import()(context, calls().back());
      return 1;
    };
    hooks.exportSettings = [](HANDLE, const char16_t *path, uint32_t flags, SettingsContext *context) {
      calls().push_back({true, path, flags, context->work->context.printerName});
      return 1;
    };
    return hooks;
  }
  static std::vector<ListTransfer> &calls() {
    static std::vector<ListTransfer> list;
    return list;
  }
  static std::function<void(SettingsContext *, const ListTransfer &)> &on_import() {
    static std::function<void(SettingsContext *, const ListTransfer &)> action;
    return action;
  }
};

}  // namespace melv::test
