// melvshot: writes pictures of the dialogs of a resource library as PNG
// files, so that a reviewer sees a page without the driver running.
//
//   melvshot LIBRARY DIALOG-ID OUT.png
//   melvshot --sheet [--title TEXT] LIBRARY OUT-FOLDER DIALOG-ID...
//
// LIBRARY is a host path of a shared object (opened as it is) or a platform
// path ("C:\...", loaded with LoadLibraryW under the state root). A
// DIALOG-ID is the dialog's number or name. The first form draws one dialog
// as the dialog manager shows it, made with a procedure that handles
// nothing; a property-sheet page (a child template, which cannot stand
// alone) is drawn in a sheet of its own. With --sheet the dialogs are the
// pages of a property sheet (its caption the title, "melvshot" without
// one), in the order given; each page is shown in turn and the whole sheet
// drawn into OUT-FOLDER/ID.png, the folder made when missing.
// Exit 0 done, 1 the library has no such dialog or its template is
// refused, 2 usage, 3 the library or a picture cannot be read or written.
// Every failure names the system's reason and the resource id.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "plat/commctrl.h"
#include "plat/dialog.h"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/resource.h"
#include "plat/text.h"
#include "plat/user_script.h"
#include "tool_convention.hpp"

namespace {

constexpr melv::tool::Tool kTool = {
    "melvshot",
    "usage: melvshot LIBRARY DIALOG-ID OUT.png\n"
    "       melvshot --sheet [--title TEXT] LIBRARY OUT-FOLDER DIALOG-ID...\n"
    "Writes the picture of a dialog of a resource library as a PNG file; with --sheet,\n"
    "the dialogs as the pages of a property sheet, one picture per page (OUT-FOLDER/ID.png).\n"
    "LIBRARY is a host path of a shared object or a platform path (C:\\...) loaded under\n"
    "the state root; a DIALOG-ID is the dialog's number or name.\n"
    "      --sheet       the dialogs as the pages of one property sheet\n"
    "      --title TEXT  with --sheet: the sheet's caption (default: melvshot)\n"
    "  -h, --help        print this text\n"
    "      --version     print the driver's version\n"
    "Exit: 0 done, 1 the library has no such dialog or its template is refused,\n"
    "2 usage error, 3 the library or a picture cannot be read or written.\n"};

constexpr melv::tool::OptionRow kOptions[] = {{"sheet", 0, false}, {"title", 0, true}};

std::u16string wide(const char *utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::u16string out(static_cast<size_t>(n > 0 ? n : 1), u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

bool platform_path(const std::string &path) {
  return (path.size() > 2 && path[1] == ':' && path[2] == '\\') || path.rfind("\\\\", 0) == 0;
}

// The system's text of an error code, "error N: text", or "error N" when it
// has none.
std::string system_reason(DWORD error) {
  std::string reason = "error " + std::to_string(error);
  char16_t text[512] = {};
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 512,
                     nullptr) == 0)
    return reason;
  char utf8[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::string said = utf8;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
  return said.empty() ? reason : reason + ": " + melv::tool::escaped(said);
}

// The module of the library: its load base, as the layer names modules;
// null with `why` the loader's reason.
HMODULE open_library(const std::string &path, std::string &why) {
  if (platform_path(path)) {
    HMODULE module = LoadLibraryW(wide(path.c_str()).c_str());
    if (module == nullptr) why = system_reason(GetLastError());
    return module;
  }
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char *said = dlerror();
    why = melv::tool::escaped(said != nullptr ? said : "the loader gave no reason");
    return nullptr;
  }
  link_map *map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    why = "the loader gives no load address";
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(map->l_addr);
}

INT_PTR CALLBACK plain_dialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A dialog id as the resource functions take it: a number, else the name.
struct DialogId {
  std::string text;
  std::u16string name;
  LPCWSTR id() const { return number != 0 ? MAKEINTRESOURCEW(number) : name.c_str(); }
  unsigned long number = 0;
};

DialogId dialog_id(const std::string &text) {
  DialogId d;
  d.text = text;
  char *end = nullptr;
  const unsigned long number = std::strtoul(text.c_str(), &end, 0);
  if (!text.empty() && *end == 0 && number > 0 && number <= 0xFFFF) d.number = number;
  d.name = wide(text.c_str());
  return d;
}

int dialog_fault(const std::string &library, const DialogId &id, DWORD error) {
  std::cerr << kTool.name << ": " << melv::tool::display_name(library) << ": dialog " << melv::tool::escaped(id.text)
            << ": " << (error == ERROR_RESOURCE_NAME_NOT_FOUND ? "no such dialog" : "cannot be made") << " ("
            << system_reason(error) << ")\n";
  return melv::tool::kExitFaults;
}

// Draws the picture into memory and writes it whole (tool_convention.hpp).
int write_picture(HWND window, const std::string &out) {
  std::string png;
  const auto gather = [](void *to, const BYTE *bytes, DWORD count) -> BOOL {
    static_cast<std::string *>(to)->append(reinterpret_cast<const char *>(bytes), count);
    return TRUE;
  };
  if (!PlatWindowDrawPicture(window, gather, &png)) {
    std::cerr << kTool.name << ": " << melv::tool::display_name(out) << ": cannot draw the picture ("
              << system_reason(GetLastError()) << ")\n";
    return melv::tool::kExitFileError;
  }
  return melv::tool::write_output(kTool, std::cerr, out, png) ? melv::tool::kExitDone : melv::tool::kExitFileError;
}

// The dialogs as the pages of one sheet, each page's picture written to
// the path `out_of` gives it.
int sheet(HMODULE module, const std::string &library, const std::string &title, const std::vector<std::string> &ids,
          const std::function<std::string(const DialogId &)> &out_of) {
  std::vector<DialogId> dialogs;
  std::vector<PROPSHEETPAGEW> pages;
  for (const std::string &text : ids) dialogs.push_back(dialog_id(text));
  for (const DialogId &d : dialogs) {
    // A page whose template is not there would only be left out.
    if (FindResourceW(module, d.id(), RT_DIALOG) == nullptr) return dialog_fault(library, d, GetLastError());
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.hInstance = module;
    page.pszTemplate = d.id();
    page.pfnDlgProc = plain_dialog;
    pages.push_back(page);
  }
  const std::u16string caption = wide(title.c_str());
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
  header.pszCaption = caption.c_str();
  header.nPages = static_cast<UINT>(pages.size());
  header.ppsp = pages.data();
  const INT_PTR made = PropertySheetW(&header);
  if (made <= 0) return dialog_fault(library, dialogs.front(), GetLastError());
  HWND window = reinterpret_cast<HWND>(made);
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETTABCONTROL, 0, 0));
  if (SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) != static_cast<LRESULT>(pages.size())) {
    DestroyWindow(window);
    return dialog_fault(library, dialogs.front(), ERROR_INVALID_DATA);
  }
  int done = melv::tool::kExitDone;
  for (size_t i = 0; i < dialogs.size() && done == melv::tool::kExitDone; ++i) {
    if (!SendMessageW(window, PSM_SETCURSEL, i, 0)) {
      done = dialog_fault(library, dialogs[i], ERROR_INVALID_DATA);
      break;
    }
    done = write_picture(window, out_of(dialogs[i]));
  }
  DestroyWindow(window);
  return done;
}

int one_dialog(HMODULE module, const std::string &library, const std::string &id_text, const std::string &out) {
  const DialogId id = dialog_id(id_text);
  HWND dialog = CreateDialogParamW(module, id.id(), nullptr, plain_dialog, 0);
  if (dialog == nullptr && GetLastError() == ERROR_TLW_WITH_WSCHILD)
    return sheet(module, library, "melvshot", {id_text}, [&out](const DialogId &) { return out; });
  if (dialog == nullptr) return dialog_fault(library, id, GetLastError());
  const int done = write_picture(dialog, out);
  DestroyWindow(dialog);
  return done;
}

int sheet_pictures(HMODULE module, const std::string &library, const std::string &title, const std::string &folder,
                   const std::vector<std::string> &ids) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::cerr << kTool.name << ": " << melv::tool::display_name(folder) << ": cannot make the folder: " << ec.message()
              << '\n';
    return melv::tool::kExitFileError;
  }
  return sheet(module, library, title, ids,
               [&folder](const DialogId &d) { return folder + "/" + d.text + ".png"; });
}

int run_tool(int argc, char **argv) {
  using namespace melv::tool;
  Arguments args;
  if (const std::optional<int> done = parse_main_arguments(kTool, kOptions, argc, argv, args)) return *done;
  const bool as_sheet = args.has("sheet");
  if (!as_sheet && args.has("title")) return usage_error(kTool, std::cerr, "--title goes with --sheet");
  if (as_sheet ? args.operands.size() < 3 : args.operands.size() != 3)
    return usage_error(kTool, std::cerr, as_sheet ? "expected a library, a folder and dialog ids" : "expected three arguments");
  const std::string &library = args.operands[0];
  std::string why;
  HMODULE module = open_library(library, why);
  if (module == nullptr) {
    std::cerr << kTool.name << ": " << display_name(library) << ": cannot load the library: " << why << '\n';
    return kExitFileError;
  }
  if (!as_sheet) return one_dialog(module, library, args.operands[1], args.operands[2]);
  const std::string *title = args.value("title");
  return sheet_pictures(module, library, title != nullptr ? *title : "melvshot", args.operands[1],
               std::vector<std::string>(args.operands.begin() + 2, args.operands.end()));
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
