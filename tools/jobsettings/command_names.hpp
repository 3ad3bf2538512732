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
  // Why the printer never takes a word the tables list for it, said of the
  // word ("A6 is not a paper of this printer"; null: "not a value of NAME of
  // this printer").
  const char *never = nullptr;
};

inline constexpr JobCommand kJobCommands[] = {
    {"COLLATE", "sorting of the copies", false},
    {"OUTBIN", "output tray", false},
    {"TRAY", "paper source", false, "not a paper source of this printer"},
    {"DUPLEX", "two-sided printing", false},
    {"APLPAGESIZE", "paper size of the document's pages", false, "not a paper of this printer"},
    {"APLPAGELAYOUT", "orientation", false},
    {"PAPER", "paper printed on, SAME for the document's size", false, "not a paper of this printer"},
    {"COPIES", "number of copies", true},
    {"SCALETYPE", "scaling", false},
    {"PAPERSCALEH", "vertical scale, percent", true},
    {"PAPERSCALEW", "horizontal scale, percent", true},
    {"BINDING", "binding edge of two-sided printing", false},
    {"MARGINODD", "binding margin of odd pages", true},
    {"MARGINEVEN", "binding margin of even pages", true},
    {"NUP", "pages per sheet", false},
    {"NUPENCLOSURE", "frame around each page of a sheet", false},
    {"MEDIATYPE", "paper type", false, "not a paper type of this printer"},
    {"DSTRESOLUTIONH", "printer's vertical resolution", false},
    {"DSTRESOLUTIONW", "printer's horizontal resolution", false},
    {"SRCRESOLUTIONH", "document's vertical resolution", false},
    {"SRCRESOLUTIONW", "document's horizontal resolution", false},
    {"COLORSELECT", "colour", false},
    {"SIMPLEXBINDING", "binding edge of one-sided printing", false},
    {"FORCEFEED", "feed direction for finishing", false,
     "not taken: the feed direction follows stapling and punching, which no job setting of this printer asks for"},
    {"BOOKLET", "booklet", false},
};

inline constexpr const char *kPrinterOptions[] = {"COLLATE", "OUTBIN", "TRAY", "DUPLEX", "PAPER"};

// The union over the tables (the fourth tray's rows are one table's).
inline constexpr const char *kPrinterValues[] = {
    "MEMORYSIZE",       "USERCODE",         "TRAYPAPER1",       "TRAYPAPER2",       "TRAYPAPER3",
    "TRAYPAPER4",       "MULTIPAPER",       "TRAYPAPERORIENT1", "TRAYPAPERORIENT2", "TRAYPAPERORIENT3",
    "TRAYPAPERORIENT4", "MULTIPAPERORIENT", "TRAYPAPERMEDIA1",  "TRAYPAPERMEDIA2",  "TRAYPAPERMEDIA3",
    "TRAYPAPERMEDIA4",  "MULTIPAPERMEDIA"};

// A job command whose value the printer applies only together with another
// command's: the other's value (empty: the same word), or with `other_not`
// any value but that one. While the other does not hold, the job leaves the
// command out: it is not in force, and is listed so with what it needs. A
// value that differs from the printer's own and whose companion does not
// hold after the rules is refused naming it, except the command's default
// (`default_value`), which puts the setting back whatever the other holds.
struct Companion {
  const char *name;
  const char *other;
  const char *value;
  bool other_not;
  const char *default_value = nullptr;
};

inline constexpr Companion kCompanions[] = {
    {"DSTRESOLUTIONH", "SRCRESOLUTIONH", "", false},
    {"DSTRESOLUTIONW", "SRCRESOLUTIONW", "", false},
    {"SRCRESOLUTIONH", "SRCRESOLUTIONW", "", false},
    {"PAPERSCALEH", "SCALETYPE", "PAPERSCALE", false, "100"},
    {"PAPERSCALEW", "SCALETYPE", "PAPERSCALE", false, "100"},
    {"NUPENCLOSURE", "NUP", "OFF", true, "CHAINSTITCH"},
    {"BINDING", "DUPLEX", "ON", false, "LEFT"},
    {"BOOKLET", "DUPLEX", "ON", false, "OFF"},
    {"SIMPLEXBINDING", "DUPLEX", "OFF", false, "TOP"},
};

// Commands that set parts of one item: the binding edge and the booklet are
// one duplex type. Given the first without the second, the second goes to
// the driver with the printer's own word, so that the part it sets stays (a
// new binding edge keeps the booklet).
struct SharedItem {
  const char *given;
  const char *kept;
};

inline constexpr SharedItem kSharedItems[] = {{"BINDING", "BOOKLET"}};

// The order in which given settings reach the driver, so that the order a
// user gives them in never decides: a setting after those it follows (the
// binding after two-sided printing, the frame after the pages per sheet, the
// vertical scale after the scaling and the horizontal scale, the printer's
// resolution after the document's); the rest in the tables' order.
inline constexpr const char *kLeadingCommands[] = {"DUPLEX",         "NUP",            "SCALETYPE",
                                                   "PAPERSCALEW",    "PAPERSCALEH",    "SRCRESOLUTIONW",
                                                   "SRCRESOLUTIONH", "DSTRESOLUTIONW", "DSTRESOLUTIONH"};

// The commands every base names: the printer's own word when the user
// gives none.
inline constexpr const char *kRequiredCommands[] = {"APLPAGESIZE", "APLPAGELAYOUT", "PAPER", "TRAY"};

}  // namespace melv::jobsettings
