// Modules inside the layer: the built-in system modules, the table of loaded
// ELF modules and what a handle names. plat/module.h tells the rules.
//
// Seams for the code that builds on the loader:
//   - the resource functions find a module's file with module_facts()
//     (host_file for a file module; a system module or the image has none);
//   - a new built-in system module is one row of system_modules.cpp: its file
//     name and a table of its exports (userenv.cpp is the example).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "plat/module.h"

namespace plat {

// One export of a built-in system module.
using SystemExport = PlatModuleExport;

// A system module built into the layer; its handle is the row's address.
struct SystemModule {
  const char16_t *file_name;  // as GetModuleFileNameW spells it, in the system folder
  // Its exports (a table made on first use, so nothing runs at load); null
  // for a module of the window layer, whose table libmelvwin gives.
  const SystemExport *(*exports)(size_t &count);
};

// The exports of a system module: its own table, or the window layer's
// (null, count 0, when libmelvwin cannot be had).
const SystemExport *system_module_exports(const SystemModule &module, size_t &count);
// Whether the module can be loaded: a window-layer module needs libmelvwin.
bool system_module_available(const SystemModule &module);

// The export tables of the built-in modules, one function per module.
const SystemExport *userenv_exports(size_t &count);
const SystemExport *mscms_exports(size_t &count);
const SystemExport *shell32_exports(size_t &count);
const SystemExport *ole32_exports(size_t &count);

// The built-in module of that file name (compared without regard to case).
const SystemModule *find_system_module(std::u16string_view file_name);
// The row a handle names, or null.
const SystemModule *system_module_of(HMODULE module);
// References that LoadLibraryW holds on a system module.
void add_system_reference(const SystemModule &module);
bool drop_system_reference(const SystemModule &module);
bool system_module_loaded(const SystemModule &module);

// The program's own module: a handle of the layer that names the image path.
HMODULE image_module();

// What the layer knows of a module handle.
struct ModuleFacts {
  enum class Kind { Image, System, File };
  Kind kind = Kind::File;
  const SystemModule *system = nullptr;  // Kind::System
  std::string host_file;                 // Kind::File: the ELF object on the host (real path)
  std::u16string platform_name;          // what GetModuleFileNameW answers
  void *dl = nullptr;                    // Kind::File: a dlopen handle LoadLibraryW holds, or null
};
// False with ERROR_MOD_NOT_FOUND when the handle names no loaded module.
bool module_facts(HMODULE module, ModuleFacts &out, DWORD &error);

// ---- The table of file modules (module_table.cpp) ----------------------

// The glue's start-up: registers the object containing `inside` (or finds
// it). Null when the address is in no shared object.
HMODULE register_started_module(const void *inside);
// The attach was refused: LoadLibraryW of this module fails from now on.
void mark_attach_failed(HMODULE module);
// The glue's shut-down: forgets the module unless LoadLibraryW holds it.
void forget_started_module(const void *inside);

// After a successful dlopen: one more LoadLibraryW reference on the module,
// registered now when no glue did it. False with ERROR_DLL_INIT_FAILED when
// its DllMain refused the attach (the caller closes `dl` again).
bool add_file_reference(void *dl, HMODULE &module, DWORD &error);
// Takes one LoadLibraryW reference back; `dl` is what to dlclose. False when
// the module holds none.
bool drop_file_reference(HMODULE module, void *&dl);

// The file module of that name: a bare file name is compared with the last
// component of each module's platform name, a full path with the whole
// name (both without regard to case).
HMODULE find_file_module(std::u16string_view name, bool bare);

// The file-name part of a platform name, in lower case ASCII, as the
// layer's named faults spell it (PLAT_FAULT_MODULE_LOAD "<this>").
std::string fault_file_name(std::u16string_view name);

}  // namespace plat
