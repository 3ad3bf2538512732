// The page melvui's fuzz targets work on: a fresh state root with the
// platform settings given, the test printer with the model's description
// and a context on it whose page table is one page (1002) of the caller's
// controls, shown in a dialog window that keeps the context.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/context.hpp"
#include "plat/dialog.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace melv::fuzz {

struct UiFuzzPage {
  SettingsContext *context = nullptr;
  PageDescriptor page{};
  PageTable table{};
  PageTable *modelPages = nullptr;  // the context's own, kept while the page stands in
  HWND window = nullptr;
};

// Aborts when the context cannot be had: no input could be judged.
inline void OpenUiFuzzPage(UiFuzzPage &p, ControlDescriptor *controls, const char *platformIni) {
  std::string root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) abort();
  PlatTestSetRoot(root.c_str());
  if (platformIni) {
    if (FILE *ini = fopen((root + "/platform.ini").c_str(), "w")) {
      fputs(platformIni, ini);
      fclose(ini);
    }
    PlatTestReloadSettings();
  }
  CfgLibraryAttach();
  HANDLE printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
  if (!printer) abort();
  p.context = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
  if (!p.context) abort();
  p.page.id = 1002;
  p.page.controls = controls;
  p.table = PageTable{1, &p.page};
  p.modelPages = p.context->pages;
  p.context->pages = &p.table;
  p.context->pageId = p.page.id;
  p.window = CreateWindowExW(0, u"#32770", u"page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
  SetWindowLongPtrW(p.window, DWLP_USER, reinterpret_cast<LONG_PTR>(p.context));
  UiSetPageWindow(&p.page, p.window);
}

// Stops the run on a broken promise of the target.
[[noreturn]] inline void FuzzFail(const char *target, const char *what) {
  fprintf(stderr, "%s went wrong: %s\n", target, what);
  __builtin_trap();
}

}  // namespace melv::fuzz
