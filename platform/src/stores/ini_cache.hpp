// Reading ini files through the per-process cache of parsed files (see
// parsed_cache.hpp), and the locked read-modify-replace cycle every ini
// write goes through.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ini_document.hpp"
#include "parsed_cache.hpp"
#include "files/paths.hpp"

namespace plat {

using IniDocumentPtr = std::shared_ptr<const ini::Document>;

// The parsed file, or null with the platform's error when it is missing, a
// folder or unreadable.
IniDocumentPtr load_ini(const HostPath &host, UINT code_page, DWORD &error);

// An edit of a document: sets `changed` when it changed something; false
// with `error` to refuse.
using IniEdit = std::function<bool(ini::Document &doc, bool &changed, DWORD &error)>;

// Under the file's lock: resolves the path again, reads the file afresh
// (an empty ANSI document when it is missing), runs the edit and, when it
// changed something, replaces the file in one step. Refuses read-only files
// and reserved names with ERROR_ACCESS_DENIED and a missing folder with
// ERROR_PATH_NOT_FOUND.
bool modify_ini(const PlatformPath &path, UINT code_page, const IniEdit &edit, DWORD &error);

}  // namespace plat
