// A per-process cache of parsed files (ini files, the registry and spooler
// stores), checked against the file on every read.
//
// The cache never serves stale data: an entry is used only while the file's
// device, inode, size and change time are those it was read with, and only
// when that change time lay at least 10 ms before the read began (see
// ChangeStamp::settled_before); otherwise the file is read again. Each entry
// holds its file open so that the inode cannot be reused for another file
// while the entry exists. The layer's own writes drop the entry.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "plat/types.h"

namespace plat {

using ParsedPtr = std::shared_ptr<const void>;

// Turns a file's bytes into its parsed form, or null with the error to
// report. `variant` is the caller's reading of the bytes (a code page).
using ParseFile = ParsedPtr (*)(const std::string &bytes, UINT variant, DWORD &error);

// The parsed form of `host`, whose stat() is `st`: the cached one when it is
// proven current, else read afresh (and kept), parsed again unless the
// bytes are those the cached form was parsed from.
// `missing` is the error for a file that is gone by the time it is opened.
ParsedPtr load_parsed(const std::string &host, const struct stat &st, ParseFile parse, UINT variant,
                      DWORD missing, DWORD &error);

// Reads and parses afresh without the cache (the write cycles, which hold the
// file's lock, use it).
ParsedPtr read_parsed(const std::string &host, ParseFile parse, UINT variant, DWORD missing, DWORD &error);

// Drops the cached copy of one host file (after the layer changed it) or of
// every file (an empty name).
void forget_cached_file(const std::string &host);

}  // namespace plat
