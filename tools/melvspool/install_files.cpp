// The driver's files replaced whole (see install_files.hpp).
#include "install_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "plat/errors.h"
#include "plat/files.h"
#include "tool_convention.hpp"

namespace melv::spool {

namespace {

// An install's temporary: "NAME.~melvspool-PID-N", N the file's place in
// the install.
constexpr std::u16string_view kMark = u".~melvspool-";

std::u16string digits(unsigned long number) {
  const std::string text = std::to_string(number);
  return std::u16string(text.begin(), text.end());
}

std::u16string temporary_of(const std::u16string &path, std::size_t index) {
  return path + std::u16string(kMark) + digits(static_cast<unsigned long>(::getpid())) + u"-" + digits(index);
}

// The process that made a temporary of that name; 0 for another name.
long maker_of(std::u16string_view name) {
  const std::size_t at = name.rfind(kMark);
  if (at == std::u16string_view::npos) return 0;
  std::string number;
  for (const char16_t c : name.substr(at + kMark.size())) {
    if (c == u'-') break;
    if (c < u'0' || c > u'9') return 0;
    number += static_cast<char>(c);
  }
  long pid = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), pid);
  return error == std::errc() && end == number.data() + number.size() ? pid : 0;
}

// Removes from a folder (ending in '\') the temporaries of installs whose
// process is gone.
void remove_leftovers(const std::u16string &folder) {
  WIN32_FIND_DATAW found;
  const std::u16string pattern = folder + u"*" + std::u16string(kMark) + u"*";
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::u16string> gone;
  do {
    const long pid = maker_of(found.cFileName);
    if (pid > 0 && !tool::process_alive(pid)) gone.emplace_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const std::u16string &name : gone) DeleteFileW((folder + name).c_str());
}

std::u16string folder_of(const std::u16string &path) { return path.substr(0, path.rfind(u'\\') + 1); }

// A new file of these bytes, on the disk when it returns; false with the
// platform's error.
bool write_new(const std::u16string &path, std::string_view bytes) {
  // A file of this name is a leftover of a process that had this one's id.
  DeleteFileW(path.c_str());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
  if (whole && written != bytes.size()) {
    SetLastError(ERROR_WRITE_FAULT);
    whole = false;
  }
  whole = whole && FlushFileBuffers(file) != FALSE;
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return whole;
}

}  // namespace

bool install_files(const std::vector<InstalledFile> &files, std::size_t &failed) {
  std::vector<std::u16string> folders;
  for (const InstalledFile &file : files) {
    const std::u16string folder = folder_of(file.path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const std::u16string &folder : folders) remove_leftovers(folder);

  std::vector<std::u16string> temporaries;
  const auto give_up = [&](std::size_t index) {
    const DWORD error = GetLastError();
    for (const std::u16string &temporary : temporaries)
      if (!temporary.empty()) DeleteFileW(temporary.c_str());
    failed = index;
    SetLastError(error);
    return false;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    temporaries.push_back(temporary_of(files[i].path, i));
    if (!write_new(temporaries.back(), files[i].bytes)) return give_up(i);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!MoveFileExW(temporaries[i].c_str(), files[i].path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return give_up(i);
    temporaries[i].clear();
  }
  return true;
}

}  // namespace melv::spool
