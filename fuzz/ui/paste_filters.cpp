// Clipboard texts of any bytes and lengths through the common pages' paste
// filters: each rule over a block of exactly the input's bytes (so no
// terminator need be there and a read past it shows), and the same bytes on
// the clipboard through every filtered field. The answer must not depend on
// bytes past the first zero byte or past the rule's byte count, and a paste
// must leave the clipboard closed for the next caller.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "plat/dialog.h"
#include "plat/testing.h"
#include "plat/memory.h"
#include "plat/window.h"
#include "ui64/features/common/common_input.hpp"
#include "ui64/features/common/common_module.hpp"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "paste filters: %s\n", what);
  std::abort();
}

void UseCodePage(bool doubleByte) {
  static int current = -1;
  if (current == static_cast<int>(doubleByte)) return;
  current = doubleByte;
  const std::string ini = std::string(PlatTestRoot()) + "/platform.ini";
  std::FILE *f = std::fopen(ini.c_str(), "wb");
  if (!f) Fail("platform ini");
  std::fputs(doubleByte ? "[system]\nansi_code_page = 932\n" : "[system]\nansi_code_page = 1252\n", f);
  std::fclose(f);
  PlatTestReloadSettings();
}

bool Judge(PasteRule rule, const uint8_t *data, size_t size, size_t limit) {
  // A heap block of exactly the bytes: the sanitizer sees any read past it.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(block.get(), data, size);
  return PgPasteRefused(rule, block.get(), size, limit);
}

struct Field {
  PageId page;
  ControlId control;
};
constexpr Field kFields[] = {
    {PageId::MVX_IDD_ADVANCED, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY},
    {PageId::MVX_IDD_DIALOG_ATPASSWORD_INPUT, ControlId::MVX_IDC_ATPASSWORD_EDIT_PASSWORD},
    {PageId::MVX_IDD_DIALOG_NETWORK_KEY_INPUT, ControlId::MVX_IDC_NETWORK_KEY_EDIT_KEY},
    {PageId::MVX_IDD_DIALOG_AUTHENTICATION, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME},
    {PageId::MVX_IDD_DIALOG_AUTHENTICATION, ControlId::MVX_IDC_AUTHENTICATION_EDIT_PASSWORD},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_DOCUMENT},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_HOLD},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_PRINT_AND_SAVE},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_SAVE},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_PRINT_AND_SAVE},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_SAVE},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_STORED},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID},
    {PageId::MVX_IDD_DIALOG_INIT, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID},
    {PageId::MVX_IDD_DIALOG_DISKLIMIT, ControlId::MVX_IDC_DISKLIMIT_EDIT_LIMIT}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > 1024) return 0;
  UseCodePage(data[0] & 1);
  const size_t limit = data[1];
  data += 2;
  size -= 2;

  constexpr PasteRule kRules[] = {PasteRule::Pass, PasteRule::Swallow, PasteRule::AsciiAlnum, PasteRule::NoQuote,
                                  PasteRule::NameSingleByte};
  size_t text = 0;
  while (text < size && data[text]) ++text;
  for (const PasteRule rule : kRules) {
    const bool whole = Judge(rule, data, size, limit);
    if (whole != Judge(rule, data, text, limit)) Fail("bytes past the terminator changed the answer");
    // Rules read pairs, so a cut inside a pair may change an answer: only
    // cuts past the limit and a trail byte are neutral.
    if (limit + 1 < size && whole != Judge(rule, data, limit + 1, limit)) Fail("bytes past the limit changed it");
  }

  // Through the clipboard and the module's control callback.
  if (!OpenClipboard(nullptr)) Fail("clipboard left open");
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size + 1);
  auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
  if (size) std::memcpy(bytes, data, size);
  bytes[size] = 0;
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  for (const Field &field : kFields) {
    PageDescriptor page{};
    page.id = field.page;
    ControlDescriptor control{};
    control.id = field.control;
    const intptr_t answer = PgCommonOnControl(nullptr, &page, &control, WM_PASTE, 0, 0, nullptr);
    if (answer != 0 && answer != 1) Fail("answer is neither pass nor swallow");
  }
  if (!OpenClipboard(nullptr)) Fail("a filter left the clipboard open");
  CloseClipboard();
  return 0;
}
