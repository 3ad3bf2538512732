// The names melvset lists: the job commands, printer options and printer
// values of the command tables, in the tables' order. The tool reaches the
// driver through its exports only, so it carries the names itself; a test
// holds them against the tables.
#pragma once

namespace melv::melvset {

inline constexpr const char *kJobCommands[] = {
    "COLLATE",        "OUTBIN",         "TRAY",           "DUPLEX",         "APLPAGESIZE",
    "APLPAGELAYOUT",  "PAPER",          "COPIES",         "SCALETYPE",      "PAPERSCALEH",
    "PAPERSCALEW",    "BINDING",        "MARGINODD",      "MARGINEVEN",     "NUP",
    "NUPENCLOSURE",   "MEDIATYPE",      "DSTRESOLUTIONH", "DSTRESOLUTIONW", "SRCRESOLUTIONH",
    "SRCRESOLUTIONW", "COLORSELECT",    "SIMPLEXBINDING", "FORCEFEED",      "BOOKLET"};

inline constexpr const char *kPrinterOptions[] = {"COLLATE", "OUTBIN", "TRAY", "DUPLEX", "PAPER"};

// The union over the tables (the fourth tray's rows are one table's).
inline constexpr const char *kPrinterValues[] = {
    "MEMORYSIZE",       "USERCODE",         "TRAYPAPER1",       "TRAYPAPER2",       "TRAYPAPER3",
    "TRAYPAPER4",       "MULTIPAPER",       "TRAYPAPERORIENT1", "TRAYPAPERORIENT2", "TRAYPAPERORIENT3",
    "TRAYPAPERORIENT4", "MULTIPAPERORIENT", "TRAYPAPERMEDIA1",  "TRAYPAPERMEDIA2",  "TRAYPAPERMEDIA3",
    "TRAYPAPERMEDIA4",  "MULTIPAPERMEDIA"};

}  // namespace melv::melvset
