// Helpers the files of the job-settings library share: text between the
// user's UTF-8 and the driver's code page, settings looked up by name, and
// whether the printer ever takes a word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job_settings.hpp"

namespace melv::jobsettings::detail {

std::string ToDriver(const std::string &utf8);
std::string ToUser(const std::string &ansi);

// The first setting of the name, or null.
const Setting *Named(const std::vector<Setting> &settings, const std::string &name);

// Equal without regard to case (ASCII).
bool SameWord(const std::string &a, const std::string &b);

// 1 when the printer never takes the word of the job command whatever else
// is set (never_words.cpp), 0 when it may, -1 no such handle or command.
int32_t IsWordNeverTaken(void *handle, const char *name, const char *word);

}  // namespace melv::jobsettings::detail
