// The extra data of dialog controls (control_extra.tsv): each record is
// checked against the control it hangs on (its page, its kind, the controls
// and names it points at) and written beside the control table, whose rows
// then point at it. Runs after the dialogs and the pictures.
#include <set>
#include <sstream>
#include <string>

#include "model.hpp"

namespace modelgen {
namespace {

// What a record kind holds and which control kinds read it.
struct ExtraShape {
  const char *record;           // the file's record column
  int kind;                     // extra kind; 0 for the untagged switch list
  int minHeader, maxHeader;     // values on the record row
  int elementFields;            // values on each element row (0: no elements; -1: any count)
  // The control kinds that read this record. A record placed on a control of any other kind is
  // rejected.
  std::vector<int> controlKinds;
};

// The record column of the file picks a shape. Kind 8 takes 1 to kPreviewSlots - 1 name slots,
// kind 6 takes tabs of any length, and the switch list takes one value per element row.
const std::vector<ExtraShape> &Shapes() {
  static const std::vector<ExtraShape> shapes = {
      {"1", 1, 8, 8, 0, {0x02, 0x03}},
      {"3", 3, 3, 3, 0, {0x17, 0x51, 0x52, 0x54}},
      {"4", 4, 2, 2, 0, {0x2a, 0x2b, 0x2f, 0x30, 0x32, 0x3d, 0x3e}},
      {"5", 5, 0, 0, 2, {0x15}},
      {"6", 6, 0, 0, -1, {0x68}},
      {"8", 8, 1, kPreviewSlots - 1, 0, {0x02, 0x03}},
      {"9", 9, 4, 4, 0, {0x18}},
      {"switches", 0, 0, 1, 1, {0x31}},
  };
  return shapes;
}

// Splits on white space. A lone "-" means no values, but a "-" among other words stays a word.
std::vector<std::string> Split(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  if (words.size() == 1 && words[0] == "-") words.clear();
  return words;
}

// A signed or unsigned number within [low, high]; reports and answers false
// otherwise.
bool Number(const Row &row, const std::string &text, int64_t low, int64_t high, const char *what, int64_t &value,
            Diagnostics &diag) {
  // A leading '-' counts as a sign only when more text follows. The magnitude is capped at the
  // int64 maximum so that negating it cannot overflow. For example, "-5" checked against -32768 to
  // 32767 gives -5.
  bool negative = !text.empty() && text[0] == '-' && text.size() > 1;
  uint64_t magnitude = 0;
  bool ok = ParseNumber(negative ? text.substr(1) : text, magnitude) && magnitude <= 0x7fffffffffffffffULL;
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (!ok || value < low || value > high) {
    diag.error(row.at, std::string(what) + " '" + text + "' is not a number from " + std::to_string(low) + " to " +
                           std::to_string(high));
    return false;
  }
  return true;
}

// Searches every page with the given id in turn. The pointer returned points into model.pages.
const Control *FindControl(const Model &model, int pageId, int controlId) {
  for (const Page &page : model.pages) {
    if (page.id != pageId) continue;
    for (const Control &control : page.controls) {
      if (control.id == controlId) return &control;
    }
  }
  return nullptr;
}

// Picture 0 means no picture and is accepted without a look-up. Any other id must be listed in
// pictures.tsv.
bool Picture(const Model &model, const Row &row, const std::string &text, int64_t &id, Diagnostics &diag) {
  if (!Number(row, text, 0, 0xffff, "picture", id, diag)) return false;
  if (id == 0) return true;
  for (const auto &p : model.pictures) {
    if (p.id == static_cast<uint32_t>(id)) return true;
  }
  diag.error(row.at, "picture " + text + " is not in pictures.tsv");
  return false;
}

// The values of a record row by its kind.
bool ReadHeader(const Model &model, const Row &row, const ExtraShape &shape, const std::vector<std::string> &v,
                ControlExtra &extra, Diagnostics &diag) {
  // add appends n whether or not its check passed. Every value therefore gets checked and
  // reported, and ok collects all the results. The caller has already checked the value count, so
  // the fixed indexes below are in range.
  int64_t n = 0;
  bool ok = true;
  auto add = [&](bool good) {
    ok = good && ok;
    extra.header.push_back(n);
  };
  switch (shape.kind) {
    case 1:
      // Two plain words, then six name slots that must be bound to an item.
      for (int i = 0; i < 2; ++i) add(Number(row, v[i], 0, 0xffff, "word", n, diag));
      for (int i = 2; i < 8; ++i) add(NameSlot(model, row, v[i], true, n, diag));
      break;
    case 3:
      add(Number(row, v[0], -32768, 32767, "line step", n, diag));
      add(Number(row, v[1], -32768, 32767, "page step", n, diag));
      add(Picture(model, row, v[2], n, diag));
      break;
    case 4:
      add(Number(row, v[0], 0, 0xffffffff, "note flag", n, diag));
      add(Picture(model, row, v[1], n, diag));
      break;
    case 8:
      for (const std::string &slot : v) add(NameSlot(model, row, slot, true, n, diag));
      break;
    case 9:
      add(Number(row, v[0], 0, 0xffff, "first string id", n, diag));
      add(Number(row, v[1], 0, 0xffff, "second string id", n, diag));
      add(Number(row, v[2], 0, 0xffff, "word", n, diag));
      add(Number(row, v[3], 0, 0xffffffff, "separator flag", n, diag));
      break;
    // The switch list pushes no header values; the caller reads its record-row value as switch
    // items.
    default:  // the switch list's items may start on the record row
      break;
  }
  return ok;
}

// The switch list's items: ids and runs a-b of one-bit items, each once.
bool ReadSwitches(Model &model, const Row &row, const std::string &text, ControlExtra &extra, Diagnostics &diag) {
  // Every id must be a one-bit catalogue item. Duplicates are checked against the whole list,
  // including items added by earlier rows of the same record.
  std::vector<uint32_t> ids;
  if (!ParseValues(model, row, text, ids, diag)) return false;
  bool ok = true;
  for (uint32_t id : ids) {
    const Item *item = model.find(static_cast<int>(id));
    if (!item) {
      diag.error(row.at, "item " + std::to_string(id) + " is not in the catalogue");
      ok = false;
    } else if (!item->isBit) {
      diag.error(row.at, "item " + std::to_string(id) + " is not a one-bit item");
      ok = false;
    } else {
      for (const auto &element : extra.elements) {
        if (element[0] == id) {
          diag.error(row.at, "item " + std::to_string(id) + " is already on the switch list");
          ok = false;
        }
      }
      // Each switch becomes an element with a single value, the item id.
      extra.elements.push_back({static_cast<int64_t>(id)});
    }
  }
  return ok;
}

// One element row: a step-button entry, a tab or more
// switch items.
bool ReadElement(Model &model, const Row &row, const ExtraShape &shape, const std::vector<std::string> &v,
                 ControlExtra &extra, Diagnostics &diag) {
  std::vector<int64_t> element;
  int64_t n = 0;
  bool ok = true;
  // Sets n even when the check fails, so the element keeps one value per control. Control ids are
  // looked up on the record's own page.
  auto control = [&](const std::string &text) {
    if (!Number(row, text, 1, 0xffff, "control id", n, diag)) return false;
    if (!FindControl(model, extra.page, static_cast<int>(n))) {
      diag.error(row.at, "page " + std::to_string(extra.page) + " has no control " + text);
      return false;
    }
    return true;
  };
  switch (shape.kind) {
    case 5:
      // A step-button entry is a control id followed by a signed step.
      ok = control(v[0]);
      element.push_back(n);
      ok = Number(row, v[1], -32768, 32767, "step", n, diag) && ok;
      element.push_back(n);
      break;
    case 6:
      if (v.size() < 2) {
        diag.error(row.at, "a tab needs its caption and at least one control");
        return false;
      }
      // A tab holds a caption string id followed by the controls it shows. The element is kept
      // only if every value is sound.
      ok = Number(row, v[0], 1, 0xffff, "caption string id", n, diag);
      element.push_back(n);
      for (size_t i = 1; i < v.size(); ++i) {
        ok = control(v[i]) && ok;
        element.push_back(n);
      }
      break;
    default:
      // The switch list's element rows carry exactly one value, so v[0] is the whole row.
      return ReadSwitches(model, row, v[0], extra, diag);
  }
  if (ok) extra.elements.push_back(element);
  return ok;
}

}  // namespace

// "-" succeeds with index 0. A text that is not a name, when mustBind is set, is also tried as a
// catalogue field name. It then takes the first names.tsv row bound to that item.
bool NameSlot(const Model &model, const Row &row, const std::string &text, bool mustBind, int64_t &index,
              Diagnostics &diag) {
  index = 0;
  if (text == "-") return true;
  const NameRow *name = model.findName(text);
  const auto field = model.byField.find(text);
  if (!name && mustBind && field != model.byField.end()) {
    for (const NameRow &candidate : model.names) {
      if (!name && candidate.item == field->second) name = &candidate;
    }
    if (!name) {
      diag.error(row.at, "item '" + text + "' has no name in names.tsv");
      return false;
    }
  }
  if (!name) {
    diag.error(row.at, "name '" + text + "' is not in names.tsv");
    return false;
  }
  // mustBind also refuses a name whose item is 0, that is, one bound to no item.
  if (mustBind && name->item == 0) {
    diag.error(row.at, "name '" + text + "' is bound to no item");
    return false;
  }
  index = name->index;
  return true;
}

// Rows are page, control, record kind or "+", and values. "+" rows add elements to the record row
// just above them.
void ReadControlExtra(const std::string &dir, Model &model, Diagnostics &diag) {
  // Controls that already carry a record; a control may carry only one.
  std::set<std::pair<int, int>> carried;
  // The record element rows add to: the last record row's control, and
  // its record when that row was sound (elements of a broken one are
  // skipped without a second report).
  std::pair<int64_t, int64_t> lastRecord{-1, -1};
  int open = -1;
  const ExtraShape *openShape = nullptr;
  for (const Row &row : ReadRows(dir, "control_extra.tsv", diag)) {
    if (!ExpectFields(row, 4, diag)) continue;
    int64_t pageId = 0, controlId = 0;
    // Both numbers are checked before the row is dropped, so both can be reported.
    if (!All({Number(row, row.fields[0], 1, 0xffff, "page", pageId, diag),
              Number(row, row.fields[1], 1, 0xffff, "control id", controlId, diag)})) {
      continue;
    }
    const std::vector<std::string> values = Split(row.fields[3]);
    if (row.fields[2] == "+") {
      // An element row of a record that failed is skipped silently, because the record row was
      // already reported. open stays at -1 until a record has been stored.
      if (lastRecord == std::make_pair(pageId, controlId) && open < 0) continue;
      if (lastRecord != std::make_pair(pageId, controlId)) {
        diag.error(row.at, "element row of control " + std::to_string(controlId) +
                               " does not follow a record row of that control");
        continue;
      }
      // openShape is set whenever open is at least 0, so it is never null here.
      if (openShape->elementFields == 0) {
        diag.error(row.at, "a record of extra kind " + std::string(openShape->record) + " takes no element rows");
        continue;
      }
      // A count of -1 accepts any number of values; kind 6 checks its own minimum in ReadElement.
      if (openShape->elementFields > 0 && values.size() != static_cast<size_t>(openShape->elementFields)) {
        diag.error(row.at, "an element of extra kind " + std::string(openShape->record) + " has " +
                               std::to_string(openShape->elementFields) + " values, not " +
                               std::to_string(values.size()));
        continue;
      }
      // The record is reached by index, because push_back into controlExtras may move the records.
      ReadElement(model, row, *openShape, values, model.controlExtras[static_cast<size_t>(open)], diag);
      continue;
    }
    // Set before any check on the record row, so element rows of a rejected record fall under the
    // silent skip above.
    lastRecord = {pageId, controlId};
    open = -1;
    const ExtraShape *shape = nullptr;
    for (const ExtraShape &s : Shapes()) {
      if (row.fields[2] == s.record) shape = &s;
    }
    if (!shape) {
      diag.error(row.at, "record '" + row.fields[2] + "' is not an extra kind 1, 3, 4, 5, 6, 8, 9, switches or +");
      continue;
    }
    const Control *control = FindControl(model, static_cast<int>(pageId), static_cast<int>(controlId));
    if (!control) {
      diag.error(row.at, "page " + row.fields[0] + " has no control " + row.fields[1]);
      continue;
    }
    bool kindFits = false;
    for (int kind : shape->controlKinds) kindFits = kindFits || kind == control->kind;
    if (!kindFits) {
      std::ostringstream text;
      text << "a control of kind 0x" << std::hex << control->kind << " reads no extra record " << shape->record;
      diag.error(row.at, text.str());
      continue;
    }
    // A control counts as carried once its record passes the kind check, even if its values fail
    // below.
    if (!carried.insert({static_cast<int>(pageId), static_cast<int>(controlId)}).second) {
      diag.error(row.at, "control " + row.fields[1] + " of page " + row.fields[0] + " already has an extra record");
      continue;
    }
    // For example, kind 8 reports "takes 1 to N values", while a fixed kind names a single count.
    if (static_cast<int>(values.size()) < shape->minHeader || static_cast<int>(values.size()) > shape->maxHeader) {
      diag.error(row.at, "extra kind " + std::string(shape->record) + " takes " + std::to_string(shape->minHeader) +
                             (shape->maxHeader != shape->minHeader ? " to " + std::to_string(shape->maxHeader) : "") +
                             " values on its record row, not " + std::to_string(values.size()));
      continue;
    }
    ControlExtra extra;
    extra.at = row.at;
    extra.page = static_cast<int>(pageId);
    extra.control = static_cast<int>(controlId);
    extra.kind = shape->kind;
    // A header that fails drops the record. open stays at -1, so its element rows are skipped.
    if (!ReadHeader(model, row, *shape, values, extra, diag)) continue;
    // The switch list's record row may hold its first items, or it may leave all of them to
    // element rows.
    if (shape->kind == 0 && !values.empty() && !ReadSwitches(model, row, values[0], extra, diag)) continue;
    open = static_cast<int>(model.controlExtras.size());
    openShape = shape;
    model.controlExtras.push_back(extra);
  }
  // Every switch list holds an item for each entry; a list of switches
  // without one would switch whatever follows.
  for (const Page &page : model.pages) {
    for (const Control &control : page.controls) {
      if (control.kind != 0x31) continue;
      bool found = false;
      for (const ControlExtra &extra : model.controlExtras) {
        found = found || (extra.page == page.id && extra.control == control.id && !extra.elements.empty());
      }
      if (!found) {
        diag.error(control.at, "switch list " + std::to_string(control.id) + " of page " + std::to_string(page.id) +
                                   " has no items in control_extra.tsv");
      }
    }
  }
  for (const ControlExtra &extra : model.controlExtras) {
    // 32767 is the largest count a signed 16-bit field holds.
    if (extra.elements.size() > 32767) diag.error(extra.at, "the record outgrows its 16-bit count");
  }
}

namespace {

// Names look like kExtra_12_3, made of page then control. One record per control keeps each name
// unique.
std::string Symbol(const ControlExtra &extra, const char *what = "kExtra") {
  return std::string(what) + "_" + std::to_string(extra.page) + "_" + std::to_string(extra.control);
}

// from skips leading values; tabs use 1 to leave out the caption.
std::string Join(const std::vector<int64_t> &values, size_t from = 0) {
  std::string out;
  for (size_t i = from; i < values.size(); ++i) out += (i > from ? ", " : "") + std::to_string(values[i]);
  return out;
}

}  // namespace

// Emits C++ source for the records in an anonymous namespace. Each record starts with its kind
// number, except the switch list, which is a plain array.
std::string ControlExtraTables(const Model &model) {
  std::ostringstream out;
  out << "namespace {\n\n";
  for (const ControlExtra &x : model.controlExtras) {
    const std::string name = Symbol(x);
    const std::string entries = x.elements.empty() ? "nullptr" : Symbol(x, "kExtraEntries");
    const std::vector<int64_t> &h = x.header;
    switch (x.kind) {
      case 0: {
        std::vector<int64_t> items;
        // For items 5 and 6 this writes {5, 6, 0}.
        for (const auto &e : x.elements) items.push_back(e[0]);
        // Ended by item id 0, so an entry past the array switches nothing.
        out << "constexpr uint16_t " << name << "[] = {" << Join(items) << ", 0};\n";
        break;
      }
      case 1:
        // The two words come first, then the six name indexes from the header.
        out << "constexpr ExtraDependentItems " << name << " = {1, {" << h[0] << ", " << h[1] << "}, {"
            << Join(h, 2) << "}};\n";
        break;
      case 3:
        out << "constexpr ExtraScrollSteps " << name << " = {3, " << h[0] << ", " << h[1] << ", " << h[2] << "};\n";
        break;
      case 4:
        if (!x.elements.empty()) {
          out << "constexpr SummaryEntry " << entries << "[] = {\n";
          for (const auto &e : x.elements) out << "    {" << Join(e) << "},\n";
          out << "};\n";
        }
        // The 'u' suffix keeps a note flag above the int range unsigned in the emitted source.
        out << "constexpr ExtraListNotes " << name << " = {4, " << x.elements.size() << ", " << h[0] << "u, " << h[1]
            << ", " << entries << "};\n";
        break;
      case 5:
        out << "constexpr StepButtonEntry " << entries << "[] = {";
        for (size_t i = 0; i < x.elements.size(); ++i) out << (i ? ", " : "") << "{" << Join(x.elements[i]) << "}";
        out << "};\n";
        out << "constexpr ExtraStepButtons " << name << " = {5, " << x.elements.size() << ", " << entries << "};\n";
        break;
      case 6:
        // Each tab gets its own array of control ids, without the caption, named with the tab's
        // position.
        for (size_t i = 0; i < x.elements.size(); ++i) {
          out << "constexpr uint16_t " << Symbol(x, "kExtraTab") << "_" << i << "[] = {" << Join(x.elements[i], 1)
              << "};\n";
        }
        if (!x.elements.empty()) {
          out << "constexpr TabEntry " << entries << "[] = {\n";
          for (size_t i = 0; i < x.elements.size(); ++i) {
            // A tab entry holds its caption, its control count and its control array.
            out << "    {" << x.elements[i][0] << ", " << x.elements[i].size() - 1 << ", "
                << Symbol(x, "kExtraTab") << "_" << i << "},\n";
          }
          out << "};\n";
        }
        out << "constexpr ExtraTabList " << name << " = {6, " << x.elements.size() << ", " << entries << "};\n";
        break;
      case 8:
        out << "constexpr ExtraPreviewItems " << name << " = {8, {" << Join(h) << "}};\n";
        break;
      case 9:
        // The separator flag takes a 'u' suffix for the same reason as the note flag.
        out << "constexpr ExtraJoinedCaption " << name << " = {9, " << h[0] << ", " << h[1] << ", " << h[2] << ", "
            << h[3] << "u};\n";
        break;
    }
  }
  out << "\n}  // namespace\n\n";
  return out.str();
}

// Gives the expression a control-table row uses for the control's extra record. The switch list
// array decays to a pointer without '&', and a control with no record gets "nullptr".
std::string ControlExtraPointer(const Model &model, int page, int control) {
  for (const ControlExtra &x : model.controlExtras) {
    if (x.page == page && x.control == control) return x.kind == 0 ? Symbol(x) : "&" + Symbol(x);
  }
  return "nullptr";
}

}  // namespace modelgen
