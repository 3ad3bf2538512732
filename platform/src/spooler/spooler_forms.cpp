// The print server's forms database: the standard forms of the platform,
// then the user forms kept in the spooler's store.
#include <cstring>
#include <string>
#include <vector>

#include "plat/errors.h"
#include "plat/fault_names.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "spooler_pack.hpp"
#include "spooler_store.hpp"
#include "text/unicode.hpp"

namespace {

using plat::spool::Packer;
using plat::spool::PrinterHandle;
using plat::store::Hive;
using plat::store::HiveChange;

// valid_form_name refuses names longer than this.
constexpr size_t kMaxFormName = 63;  // characters

struct StandardForm {
  const char16_t *name;
  LONG cx, cy;  // thousandths of a millimetre
};

// In paper-size order: the n-th is the device mode's paper size n.
constexpr StandardForm kStandardForms[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
};

// A form as the database lists it.
struct Form {
  // FORM_BUILTIN for the standard forms, FORM_USER for stored ones.
  DWORD flags;
  std::u16string name;
  SIZEL size;
  // The imageable area, in the same units as the size. Standard forms cover the whole sheet.
  RECTL area;
};

// The stored form of a user form: its size and imageable area.
struct StoredForm {
  // A user form is stored as the raw bytes of this struct, in a REG_BINARY value named after the
  // form.
  LONG cx, cy, left, top, right, bottom;
};

// The user forms live in their own store file within the spooler's store folder.
std::string forms_file() { return plat::store::store_folder("spooler") + "/forms"; }

// Sets the last error and returns FALSE, so an entry point can fail in a single `return
// fail(code)`.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A handle that may use the forms: the server's, or a printer's that is
// still there.
bool forms_handle(HANDLE printer, PrinterHandle &handle, DWORD &error) {
  // The handle must first resolve in the handle table.
  if (!plat::spool::handle_of(printer, handle)) {
    error = ERROR_INVALID_HANDLE;
    return false;
  }
  plat::store::HivePtr hive;
  // A server handle is accepted as it is. A printer handle must still resolve to its printer
  // record, whose loaded hive is then dropped.
  return handle.server || plat::spool::printer_of(printer, handle, hive, error);
}

bool all_forms(std::vector<Form> &out, DWORD &error) {
  out.clear();
  // The standard forms always come first, in table order, each with an area covering the whole
  // sheet.
  for (const StandardForm &f : kStandardForms) out.push_back({FORM_BUILTIN, f.name, {f.cx, f.cy}, {0, 0, f.cx, f.cy}});
  plat::store::HivePtr hive;
  bool exists = false;
  if (!plat::store::load_hive(forms_file(), hive, exists, error)) return false;
  for (const plat::store::Value &value : hive->find(u"")->values) {
    StoredForm stored{};
    // A stored value of any other size is skipped instead of failing the whole list.
    if (value.data.size() != sizeof stored) continue;
    std::memcpy(&stored, value.data.data(), sizeof stored);
    out.push_back({FORM_USER, value.name, {stored.cx, stored.cy}, {stored.left, stored.top, stored.right, stored.bottom}});
  }
  return true;
}

// Names are compared after folding, so a case variant of a standard name counts as standard.
bool is_standard(std::u16string_view name) {
  const std::u16string folded = plat::store::fold_key(name);
  for (const StandardForm &f : kStandardForms)
    if (plat::store::fold_key(f.name) == folded) return true;
  return false;
}

bool valid_form_name(std::u16string_view name) {
  // A name is valid with 1 to 63 characters and no control character below 0x20 or DEL.
  if (name.empty() || name.size() > kMaxFormName) return false;
  for (const char16_t c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool valid_form_size(const FORM_INFO_1W &form) {
  const RECTL &a = form.ImageableArea;
  // The area must be non-empty and lie inside the sheet. For example, a 100000 x 150000 form
  // passes with area {0, 0, 100000, 150000}, but a right edge of 100001 fails.
  return form.Size.cx > 0 && form.Size.cy > 0 && a.left >= 0 && a.top >= 0 && a.left < a.right &&
         a.top < a.bottom && a.right <= form.Size.cx && a.bottom <= form.Size.cy;
}

void fill_form(Packer &p, size_t index, const Form &form) {
  LPBYTE record = p.writing() ? p.records() + index * sizeof(FORM_INFO_1W) : nullptr;
  // The name is packed in both passes, so the measured size includes it.
  LPWSTR name = p.text(form.name);
  if (record == nullptr) return;
  // The record is built in full, then copied bytewise into a block that need not be aligned.
  const FORM_INFO_1W info{form.flags, name, form.size, form.area};
  std::memcpy(record, &info, sizeof info);
}

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                               LPDWORD pcReturned) {
  if (pcbNeeded == nullptr || pcReturned == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  PrinterHandle handle;
  DWORD error = 0;
  // The handle is checked before the level, so a bad handle wins over a bad level.
  if (!forms_handle(hPrinter, handle, error)) return fail(error);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  if (pForm == nullptr && cbBuf > 0) return fail(ERROR_INVALID_USER_BUFFER);
  std::vector<Form> forms;
  if (!all_forms(forms, error)) return fail(error);
  bool fitted = false;
  // The fixed records for every form come first, and the names are packed after them.
  const size_t needed = plat::spool::pack_records(
      pForm, cbBuf, forms.size() * sizeof(FORM_INFO_1W),
      [&](Packer &p) {
        for (size_t i = 0; i < forms.size(); ++i) fill_form(p, i, forms[i]);
      },
      fitted);
  *pcbNeeded = static_cast<DWORD>(needed);
  // The needed size is stored even on failure, so the caller can call again with that size.
  if (!fitted) return fail(ERROR_INSUFFICIENT_BUFFER);
  *pcReturned = static_cast<DWORD>(forms.size());
  return TRUE;
}

PLATAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  PrinterHandle handle;
  DWORD error = 0;
  if (!forms_handle(hPrinter, handle, error)) return fail(error);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  if (pForm == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // Adding a form needs a handle that can administer.
  if (!plat::spool::can_administer(handle)) return fail(ERROR_ACCESS_DENIED);
  FORM_INFO_1W form;
  // The caller's record is copied into a local before its fields are read.
  std::memcpy(&form, pForm, sizeof form);
  const std::u16string name(plat::wide_view(form.pName));
  if (!valid_form_name(name)) return fail(ERROR_INVALID_FORM_NAME);
  if (!valid_form_size(form)) return fail(ERROR_INVALID_FORM_SIZE);
  // Standard names are reserved, and the refusal uses the same error as a duplicate user form
  // below.
  if (is_standard(name)) return fail(ERROR_FILE_EXISTS);
  const StoredForm stored{form.Size.cx,          form.Size.cy,           form.ImageableArea.left,
                          form.ImageableArea.top, form.ImageableArea.right, form.ImageableArea.bottom};
  const bool added = plat::store::modify_hive(
      forms_file(), PLAT_FAULT_SPOOLER_WRITE_CRASH, [&](Hive &hive, bool, HiveChange &change, DWORD &edit_error) {
        plat::store::Key &root = *hive.find(u"");
        if (root.find_value(name) != nullptr) {
          edit_error = ERROR_FILE_EXISTS;
          return false;
        }
        // User forms are stamped with a zero time.
        Hive::set_value(root, name, REG_BINARY, std::string(reinterpret_cast<const char *>(&stored), sizeof stored),
                        FILETIME{});
        change = HiveChange::Write;
        return true;
      },
      error);
  return added ? TRUE : fail(error);
}

PLATAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  PrinterHandle handle;
  DWORD error = 0;
  if (!forms_handle(hPrinter, handle, error)) return fail(error);
  if (!plat::spool::can_administer(handle)) return fail(ERROR_ACCESS_DENIED);
  const std::u16string name(plat::wide_view(pFormName));
  // Standard forms cannot be deleted; asking reports ERROR_INVALID_PARAMETER.
  if (is_standard(name)) return fail(ERROR_INVALID_PARAMETER);
  const bool deleted = plat::store::modify_hive(
      forms_file(), PLAT_FAULT_SPOOLER_WRITE_CRASH, [&](Hive &hive, bool, HiveChange &change, DWORD &edit_error) {
        // An empty name, or a name with no stored form, reports ERROR_INVALID_FORM_NAME and writes
        // nothing.
        if (name.empty() || !Hive::delete_value(*hive.find(u""), name, FILETIME{})) {
          edit_error = ERROR_INVALID_FORM_NAME;
          return false;
        }
        change = HiveChange::Write;
        return true;
      },
      error);
  return deleted ? TRUE : fail(error);
}

}  // extern "C"
