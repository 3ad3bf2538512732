// Reading ini files through a per-process cache of parsed files, and the
// locked read-modify-replace cycle every ini write goes through.
//
// The cache never serves stale data: an entry is used only while the file's
// device, inode, size and change time are those it was read with, and only
// when that change time lay at least 10 ms before the read began (see
// ChangeStamp::settled_before); otherwise the file is read again. Each entry
// holds its file open so that the inode cannot be reused for another file
// while the entry exists. The layer's own writes drop the entry.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ini_document.hpp"
#include "paths.hpp"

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

// Drops the cached copy of one host file (after the file functions change it)
// or of every file (an empty name).
void forget_cached_file(const std::string &host);

}  // namespace plat
