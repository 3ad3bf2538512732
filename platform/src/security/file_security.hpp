// Descriptors of files and folders: where the layer keeps them and how the
// file calls check them (plat/security.h tells the rules).
//
// A store beside the state root's files mirrors the paths that carry one:
// $ROOT/security/drives/<LETTER>/<PART>.../@sd (UNC paths under unc/), the
// parts in upper case so every spelling finds one record. A record holds
// the owner, the DACL and the attributes the host cannot keep (hidden,
// system). Without a store nothing is checked, and no call pays for it.
#pragma once

#include <string>

#include "files/paths.hpp"
#include "plat/security.h"

namespace plat {

// The calling thread may do `wanted` to an existing object (its own DACL,
// else the inheritable entries above it); false with ERROR_ACCESS_DENIED.
bool may_access(const PlatformPath &path, bool folder, ACCESS_MASK wanted, DWORD &error);
// The thread may make a file (or folder) at `path`: FILE_ADD_FILE (or
// FILE_ADD_SUBDIRECTORY) on the folder that holds it.
bool may_create(const PlatformPath &path, bool folder, DWORD &error);
// The thread may delete the object: DELETE on it, or FILE_DELETE_CHILD on
// its folder.
bool may_delete(const PlatformPath &path, bool folder, DWORD &error);

// The object's record follows a rename, and goes with a delete.
void move_security(const PlatformPath &from, const PlatformPath &to);
void forget_security(const PlatformPath &path);
// A descriptor given at creation (security attributes of CreateFileW and
// CreateDirectoryW) becomes the new object's.
void apply_creation_security(const PlatformPath &path, const SECURITY_ATTRIBUTES *attributes);

// Hidden and system attributes kept for the object (0 when none):
// SetFileAttributesW keeps them and GetFileAttributesW reports them; a
// listing (FindFirstFileW) reports what the host knows, so that listing a
// large folder reads no records.
DWORD kept_attributes(const PlatformPath &path);
void keep_attributes(const PlatformPath &path, DWORD attributes);

}  // namespace plat
