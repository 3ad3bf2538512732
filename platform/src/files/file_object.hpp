// The object behind a file handle, shared by the file and mapping calls.
#pragma once

#include <string>

#include "plat/types.h"

namespace plat {

struct FileObject {
  int fd = -1;
  bool can_read = false;
  bool can_write = false;
  bool can_write_attributes = false;  // SetFileTime
  bool directory = false;
  std::u16string key;  // PlatformPath::key() of the path it was opened with
  std::string host;
};

// The file object of a live file handle, or null with ERROR_INVALID_HANDLE.
FileObject *file_of(HANDLE handle);

}  // namespace plat
