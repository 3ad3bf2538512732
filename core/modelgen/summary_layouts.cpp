// The layouts of the settings summaries (summary_layouts.tsv): each row is
// one line of a summary control's layout, appended in file order to the
// control's extra record of kind 4 (control_extra.tsv). The label must be
// a string the UI's resource libraries carry (their string list, when the
// run is given one); switch and value are names of names.tsv. Runs after
// the control extra data.
#include <set>
#include <string>

#include "model.hpp"
#include "tool_convention.hpp"

namespace modelgen {
namespace {

// The string ids of the UI's string list: one id or FIRST-LAST a line.
bool ReadStringList(const std::string &path, std::set<uint64_t> &ids, Diagnostics &diag) {
  std::string text;
  int reason = 0;
  if (!melv::tool::read_file(path, text, reason)) {
    diag.unreadable(path, reason);
    return false;
  }
  bool ok = true;
  for (auto &[number, line] : melv::tool::data_lines(text, '#')) {
    const size_t dash = line.find('-');
    uint64_t first = 0, last = 0;
    const bool parsed = dash == std::string::npos
                            ? ParseNumber(line, first) && ((last = first), true)
                            : ParseNumber(line.substr(0, dash), first) && ParseNumber(line.substr(dash + 1), last);
    if (!parsed || first > last || last > 0xffff) {
      diag.error({path, number}, "'" + line + "' is not a string id or a range FIRST-LAST of them");
      ok = false;
      continue;
    }
    for (uint64_t id = first; id <= last; ++id) ids.insert(id);
  }
  return ok;
}

}  // namespace

void ReadSummaryLayouts(const std::string &dir, const std::string &stringList, Model &model, Diagnostics &diag) {
  std::set<uint64_t> strings;
  const bool checkLabels = !stringList.empty() && ReadStringList(stringList, strings, diag);
  for (const Row &row : ReadRows(dir, "summary_layouts.tsv", diag)) {
    if (!ExpectFields(row, 5, diag)) continue;
    uint64_t page = 0, control = 0, label = 0;
    if (!FieldNumber(row, 0, 0xffff, "page", page, diag) || !FieldNumber(row, 1, 0xffff, "control id", control, diag))
      continue;
    ControlExtra *record = nullptr;
    for (ControlExtra &extra : model.controlExtras) {
      if (extra.page == static_cast<int>(page) && extra.control == static_cast<int>(control)) record = &extra;
    }
    if (!record || record->kind != 4) {
      diag.error(row.at, "control " + row.fields[1] + " of page " + row.fields[0] +
                             " has no extra record of kind 4 in control_extra.tsv");
      continue;
    }
    bool ok = FieldNumber(row, 2, 0xffff, "label string id", label, diag);
    if (ok && label == 0) {
      diag.error(row.at, "a summary line needs a label string id");
      ok = false;
    } else if (ok && checkLabels && !strings.count(label)) {
      diag.error(row.at, "label " + row.fields[2] + " is not in the UI's string list");
      ok = false;
    }
    int64_t switchName = 0, valueName = 0;
    ok = NameSlot(model, row, row.fields[3], false, switchName, diag) && ok;
    ok = NameSlot(model, row, row.fields[4], false, valueName, diag) && ok;
    if (!ok) continue;
    if (record->elements.size() >= 0xffff) {
      diag.error(row.at, "the layout outgrows its 16-bit count");
      continue;
    }
    record->elements.push_back({static_cast<int64_t>(label), switchName, valueName});
  }
}

}  // namespace modelgen
