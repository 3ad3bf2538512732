// The names of the driver's command tables a user gives settings by: the
// job commands (with what each sets, and whether its value is a number),
// printer options and printer values, in the tables' order. The tools reach
// the driver through its command-string interface only, so they carry the
// names themselves; a test holds them against the tables.
#pragma once

namespace melv::jobsettings {

struct JobCommand {
  const char *name;
  const char *meaning;
  bool number;  // a decimal number within the printer's range, else a word
};

inline constexpr JobCommand kJobCommands[] = {
    {"COLLATE", "sorting of the copies", false},
    {"OUTBIN", "output tray", false},
    {"TRAY", "paper source", false},
    {"DUPLEX", "two-sided printing", false},
    {"APLPAGESIZE", "paper size of the document's pages", false},
    {"APLPAGELAYOUT", "orientation", false},
    {"PAPER", "paper printed on, SAME for the document's size", false},
    {"COPIES", "number of copies", true},
    {"SCALETYPE", "scaling", false},
    {"PAPERSCALEH", "vertical scale, percent", true},
    {"PAPERSCALEW", "horizontal scale, percent", true},
    {"BINDING", "binding edge of two-sided printing", false},
    {"MARGINODD", "binding margin of odd pages", true},
    {"MARGINEVEN", "binding margin of even pages", true},
    {"NUP", "pages per sheet", false},
    {"NUPENCLOSURE", "frame around each page of a sheet", false},
    {"MEDIATYPE", "paper type", false},
    {"DSTRESOLUTIONH", "printer's vertical resolution", false},
    {"DSTRESOLUTIONW", "printer's horizontal resolution", false},
    {"SRCRESOLUTIONH", "document's vertical resolution", false},
    {"SRCRESOLUTIONW", "document's horizontal resolution", false},
    {"COLORSELECT", "colour", false},
    {"SIMPLEXBINDING", "binding edge of one-sided printing", false},
    {"FORCEFEED", "feed direction for finishing", false},
    {"BOOKLET", "booklet", false},
};

inline constexpr const char *kPrinterOptions[] = {"COLLATE", "OUTBIN", "TRAY", "DUPLEX", "PAPER"};

// The union over the tables (the fourth tray's rows are one table's).
inline constexpr const char *kPrinterValues[] = {
    "MEMORYSIZE",       "USERCODE",         "TRAYPAPER1",       "TRAYPAPER2",       "TRAYPAPER3",
    "TRAYPAPER4",       "MULTIPAPER",       "TRAYPAPERORIENT1", "TRAYPAPERORIENT2", "TRAYPAPERORIENT3",
    "TRAYPAPERORIENT4", "MULTIPAPERORIENT", "TRAYPAPERMEDIA1",  "TRAYPAPERMEDIA2",  "TRAYPAPERMEDIA3",
    "TRAYPAPERMEDIA4",  "MULTIPAPERMEDIA"};

// The commands every base names: the printer's own word when the user
// gives none.
inline constexpr const char *kRequiredCommands[] = {"APLPAGESIZE", "APLPAGELAYOUT", "PAPER", "TRAY"};

}  // namespace melv::jobsettings
