// Helpers the parts of the job-settings library share: text between the
// user's UTF-8 and the driver's code page, and settings looked up by name.
#pragma once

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

}  // namespace melv::jobsettings::detail
