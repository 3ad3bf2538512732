// melvshot: writes the picture of a dialog of a resource library as PNG,
// so that a reviewer sees a page without the driver running.
//
//   melvshot LIBRARY DIALOG-ID OUT.png
//
// LIBRARY is a host path of a shared object (opened as it is) or a platform
// path ("C:\...", loaded with LoadLibraryW under the state root). DIALOG-ID
// is the dialog's number or name. The dialog is made with a procedure that
// handles nothing, as the dialog manager shows it. Exit 0 done, 1 the
// library has no such dialog or its template is refused, 2 usage, 3 the
// library or the picture cannot be read or written.
#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include "plat/dialog.h"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/text.h"
#include "plat/user_script.h"
#include "tool_convention.hpp"

namespace {

constexpr melv::tool::Tool kTool = {"melvshot",
                                     "usage: melvshot LIBRARY DIALOG-ID OUT.png\n"
                                     "Writes the picture of a dialog of a resource library as a PNG file.\n"};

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

// The module of the library: its load base, as the layer names modules.
HMODULE open_library(const std::string &path) {
  if (platform_path(path)) return LoadLibraryW(wide(path.c_str()).c_str());
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  link_map *map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  return reinterpret_cast<HMODULE>(map->l_addr);
}

INT_PTR CALLBACK plain_dialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

}  // namespace

int main(int argc, char **argv) {
  using namespace melv::tool;
  Arguments args;
  if (const std::optional<int> done = parse_main_arguments(kTool, {}, argc, argv, args)) return *done;
  if (args.operands.size() != 3) return usage_error(kTool, std::cerr, "expected three arguments");
  const std::string &library = args.operands[0], &id = args.operands[1], &out = args.operands[2];
  HMODULE module = open_library(library);
  if (module == nullptr) {
    std::cerr << kTool.name << ": " << display_name(library) << ": cannot load the library\n";
    return kExitFileError;
  }
  char *end = nullptr;
  const unsigned long number = std::strtoul(id.c_str(), &end, 0);
  const bool numeric = !id.empty() && *end == 0 && number > 0 && number <= 0xFFFF;
  const std::u16string name = wide(id.c_str());
  HWND dialog = CreateDialogParamW(module, numeric ? MAKEINTRESOURCEW(number) : name.c_str(), nullptr, plain_dialog, 0);
  if (dialog == nullptr) {
    const unsigned error = static_cast<unsigned>(GetLastError());
    std::cerr << kTool.name << ": " << display_name(library) << ": dialog " << escaped(id) << ": "
              << (error == ERROR_RESOURCE_NAME_NOT_FOUND ? "no such dialog" : "refused") << " (error " << error
              << ")\n";
    return kExitFaults;
  }
  const bool written = PlatWindowWritePicture(dialog, out.c_str());
  DestroyWindow(dialog);
  if (!written) return file_error(kTool, std::cerr, out, "write the picture", errno != 0 ? errno : EIO);
  return kExitDone;
}
