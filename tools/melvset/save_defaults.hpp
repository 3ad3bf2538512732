// Keeping a device mode as a printer's defaults the way its printing-
// defaults sheet keeps them: the printer's own UI library merges it without
// a prompt (DrvDocumentProperties, which also takes the job-control values
// such as user codes out of a device mode it hands back), and the result
// becomes the printer's default device mode (SetPrinterW level 8), which
// every program and the driver's own libraries start from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace melv::melvset {

// False with the reason in `why`.
bool SaveAsDefaults(const std::string &printer, const std::vector<uint8_t> &devmode, std::string &why);

}  // namespace melv::melvset
