// The dialogs: pages (pages.tsv) with their controls (controls.tsv), the
// constraint messages (messages.tsv) and the item-control table
// (item_controls.tsv). Runs after the names, which bind controls to items.
#include <set>

#include "model.hpp"

namespace modelgen {
namespace {

// The name a row gives in field; reports and answers null for a name that
// names.tsv does not hold.
const NameRow *RowName(const Model &model, const Row &row, size_t field, Diagnostics &diag) {
  // The error is logged here so callers need not report it, but each caller must still skip the
  // row when this returns null.
  const NameRow *name = model.findName(row.fields[field]);
  if (!name) diag.error(row.at, "name '" + row.fields[field] + "' is not in names.tsv");
  return name;
}

void ReadPages(const std::string &dir, Model &model, Diagnostics &diag) {
  // Maps each page id to the row that first used it, so a duplicate can point back to the first
  // line.
  std::map<int, Loc> ids;
  for (const Row &row : ReadRows(dir, "pages.tsv", diag)) {
    if (!ExpectFields(row, 4, diag)) continue;
    Page page;
    page.at = row.at;
    uint64_t id = 0, kind = 0;
    // Every element of the braced list is evaluated before All runs, so every bad field on the row
    // is reported, not only the first.
    bool ok = All({FieldNumber(row, 0, 0xffff, "page id", id, diag), FieldNumber(row, 2, 0xffff, "kind", kind, diag),
                   FieldNumber(row, 3, UINT64_MAX, "help context", page.help, diag)});
    // The name is looked up even when a number failed, so one pass reports both problems.
    const NameRow *name = RowName(model, row, 1, diag);
    if (!ok || !name) continue;
    page.id = static_cast<int>(id);
    page.kind = static_cast<uint32_t>(kind);
    page.name = name->name;
    page.nameIndex = name->index;
    // emplace leaves the map as it was on a repeat, so seen.first gives the first row's location
    // for the message.
    auto seen = ids.emplace(page.id, row.at);
    if (!seen.second) {
      diag.error(row.at, "duplicate page " + std::to_string(page.id) + " (first at line " +
                             std::to_string(seen.first->second.line) + ")");
      continue;
    }
    model.pages.push_back(page);
  }
}

// Linear search by id. It returns a pointer into model.pages, which holds only while that vector
// is not resized; the callers run after every page has been read.
Page *FindPage(Model &model, int id) {
  for (Page &page : model.pages) {
    if (page.id == id) return &page;
  }
  return nullptr;
}

void ReadControls(const std::string &dir, Model &model, Diagnostics &diag) {
  // previousPage starts at -1, which no parsed page id can equal. donePages holds each page whose
  // block of rows has begun.
  int previousPage = -1;
  std::set<int> donePages;
  for (const Row &row : ReadRows(dir, "controls.tsv", diag)) {
    if (!ExpectFields(row, 12, diag)) continue;
    Control control;
    control.at = row.at;
    // Fields 2 (the name) and 11 (the lock item) are not numbers. The loop below skips them, so
    // their entries in what and max are never read.
    uint64_t n[12] = {};
    static const char *const what[12] = {"page", "control id", "",        "kind",  "help",         "hint",
                                         "note", "link",       "command", "flags", "lock message", ""};
    static const uint64_t max[12] = {0xffff, 0xffff, 0,      0xffff,     0xffff, 0xffff,
                                     0xffff, 0x7fff, 0x7fff, 0xffffffff, 0x7fff, 0};
    bool ok = true;
    // FieldNumber comes before && so that it runs on every field even after a failure; writing ok
    // && FieldNumber would stop at the first error.
    for (size_t i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}) ok = FieldNumber(row, i, max[i], what[i], n[i], diag) && ok;
    const NameRow *name = RowName(model, row, 2, diag);
    // A '-' in field 11 means no lock item, and lockItem becomes 0. Any other text must resolve
    // through FieldItem, or the row is dropped below.
    Item *lock = row.fields[11] == "-" ? nullptr : FieldItem(model, row, 11, diag);
    if (!ok || !name || (row.fields[11] != "-" && !lock)) continue;
    control.page = static_cast<int>(n[0]);
    control.id = static_cast<int>(n[1]);
    control.nameIndex = name->index;
    control.name = name->name;
    control.item = name->item;
    control.kind = static_cast<int>(n[3]);
    control.help = static_cast<int>(n[4]);
    control.hint = static_cast<int>(n[5]);
    control.note = static_cast<int>(n[6]);
    control.link = static_cast<int>(n[7]);
    control.command = static_cast<int>(n[8]);
    control.flags = static_cast<uint32_t>(n[9]);
    control.lockMessage = static_cast<int>(n[10]);
    control.lockItem = lock ? lock->id : 0;
    Page *page = FindPage(model, control.page);
    if (!page) {
      diag.error(row.at,
                 "control " + std::to_string(control.id) + " names unknown page " + std::to_string(control.page));
      continue;
    }
    // A page's controls form one array: its rows stand together.
    if (control.page != previousPage && !donePages.insert(control.page).second) {
      diag.error(row.at, "control " + std::to_string(control.id) + " of page " + std::to_string(control.page) +
                             " is apart from the page's other controls");
      continue;
    }
    previousPage = control.page;
    bool duplicate = false;
    // Duplicates are never pushed, so at most one earlier control can match.
    for (const Control &other : page->controls) {
      if (other.id == control.id) {
        diag.error(row.at, "control " + std::to_string(control.id) + " is already on page " +
                               std::to_string(control.page) + " (line " + std::to_string(other.at.line) + ")");
        duplicate = true;
      }
    }
    if (!duplicate) page->controls.push_back(control);
  }
  size_t total = 0;
  for (const Page &page : model.pages) total += page.controls.size();
  if (total > 32767) diag.error({dir + "/controls.tsv", 0}, "the controls outgrow a 16-bit count");
}

// Each row has three fields: name, text string id and caption string id. A name index may appear
// in only one message.
void ReadMessages(const std::string &dir, Model &model, Diagnostics &diag) {
  std::set<int> seen;
  for (const Row &row : ReadRows(dir, "messages.tsv", diag)) {
    if (!ExpectFields(row, 3, diag)) continue;
    uint64_t text = 0, caption = 0;
    bool ok = All({FieldNumber(row, 1, 0xffff, "text string id", text, diag),
                   FieldNumber(row, 2, 0xffff, "caption string id", caption, diag)});
    const NameRow *name = RowName(model, row, 0, diag);
    if (!ok || !name) continue;
    if (!seen.insert(name->index).second) {
      diag.error(row.at, "message " + name->name + " is already in the table");
      continue;
    }
    model.messages.push_back({row.at, name->name, name->index, static_cast<int>(text), static_cast<int>(caption)});
  }
}

// Each row gives an item, a page and a control. It is kept only if that control is on that page
// and its name binds it to that item. Each item may have at most one row.
void ReadItemControls(const std::string &dir, Model &model, Diagnostics &diag) {
  std::set<int> items;
  for (const Row &row : ReadRows(dir, "item_controls.tsv", diag)) {
    if (!ExpectFields(row, 3, diag)) continue;
    Item *item = FieldItem(model, row, 0, diag);
    uint64_t pageId = 0, controlId = 0;
    bool ok = All(
        {FieldNumber(row, 1, 0xffff, "page", pageId, diag), FieldNumber(row, 2, 0xffff, "control", controlId, diag)});
    if (!item || !ok) continue;
    Page *page = FindPage(model, static_cast<int>(pageId));
    if (!page) {
      diag.error(row.at, "item " + std::to_string(item->id) + " names unknown page " + std::to_string(pageId));
      continue;
    }
    const Control *control = nullptr;
    for (const Control &c : page->controls) {
      // ReadControls keeps control ids unique within a page, so at most one control matches.
      if (c.id == static_cast<int>(controlId)) control = &c;
    }
    if (!control) {
      diag.error(row.at, "page " + std::to_string(pageId) + " has no control " + std::to_string(controlId));
      continue;
    }
    if (control->item != item->id) {
      diag.error(row.at, "control " + std::to_string(controlId) + " of page " + std::to_string(pageId) +
                             " is bound to item " + std::to_string(control->item) + ", not " +
                             std::to_string(item->id));
      continue;
    }
    if (!items.insert(item->id).second) {
      diag.error(row.at, "item " + std::to_string(item->id) + " already has a control row");
      continue;
    }
    model.itemControls.push_back({item->id, page->id, control->id});
  }
}

// The one control kind that ReadDialogs lets link to a control on any page.
constexpr int kPresetIconListKind = 0x32;

}  // namespace

// Pages are read before controls because ReadControls finds its page through FindPage. Links are
// checked only once every control is read, so a link may point forward. Item-control rows come
// last because they look up controls.
void ReadDialogs(const std::string &dir, Model &model, Diagnostics &diag) {
  ReadPages(dir, model, diag);
  ReadControls(dir, model, diag);
  for (const Page &page : model.pages) {
    for (const Control &control : page.controls) {
      // A link of 0 means no link. For example, a control linking 5 on page 3 passes if page 3 has
      // control 5; a preset icon list passes if any page has a control 5.
      bool found = control.link == 0;
      for (const Control &other : page.controls) found = found || other.id == control.link;
      // A preset icon list draws its presets with the printer picture of
      // whichever page holds it.
      for (const Page &other : model.pages)
        for (const Control &picture : other.controls)
          found = found || (control.kind == kPresetIconListKind && picture.id == control.link);
      if (!found) {
        diag.error(control.at, "control " + std::to_string(control.id) + " links control " +
                                   std::to_string(control.link) + ", which page " + std::to_string(page.id) +
                                   " does not have");
      }
    }
  }
  ReadMessages(dir, model, diag);
  ReadItemControls(dir, model, diag);
}

}  // namespace modelgen
