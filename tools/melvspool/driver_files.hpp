// The files `melvspool add` copies into the driver folder, as it reads and
// judges them before anything is installed.
#pragma once

#include <string>
#include <string_view>

namespace melv::spool {

// Reads a driver file: a regular file only, through the tools' bounded
// reader (at most its limit), so that a FIFO or device among the files is
// refused at once (ESPIPE) rather than waited on; false with the system's
// error number.
bool read_driver_file(const std::string &path, std::string &bytes, int &error);

// What is wrong with a driver file's bytes, for the add to refuse it before
// anything is installed: an empty file, an ini file in which the driver's
// set-up finds nothing (ini_file_problem) or a library cut short (its
// headers reach past its end). Empty when nothing is; else words that follow
// the file's name.
std::string driver_file_problem(std::string_view name, std::string_view bytes);

// Whether a file the driver reads through the platform's profile calls
// (one named *.ini) is an ini file those calls find anything in: text (the
// units of a UTF-16 file with its byte-order mark) without a NUL, holding a
// [section]. Empty when it is, else what is wrong, to follow "not an ini
// file: ".
std::string ini_file_problem(std::string_view name, std::string_view bytes);

}  // namespace melv::spool
