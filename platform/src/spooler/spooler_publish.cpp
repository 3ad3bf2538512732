// A printer's place in the directory service (SetPrinterW and GetPrinterW
// level 7): this stand-in has no directory, so it keeps what was asked in
// the printer's record.
#include <cstdio>
#include <cstring>
#include <random>

#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/fault_names.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "spooler_store.hpp"
#include "text/unicode.hpp"

namespace {

using plat::store::Hive;
using plat::store::HiveChange;
using plat::store::Key;

// Value names kept in the printer's record root.
constexpr std::u16string_view kObjectGuid = u"DsObjectGuid";
constexpr std::u16string_view kUpdates = u"DsUpdates";

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Formats four random values as a braced 8-4-4-4-12 hex text. The middle two values are split into
// their low and high 16 bits. The 38 characters plus NUL fit in `text`.
std::u16string new_guid() {
  std::random_device random;
  unsigned part[4];
  for (unsigned &p : part) p = random();
  char text[48];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%04x-%04x%08x}", part[0], part[1] & 0xFFFF, part[1] >> 16,
                part[2] & 0xFFFF, part[2] >> 16, part[3]);
  return plat::utf8_to_utf16(text);
}

// Applies one action to a printer's record.
void publish(Key &root, DWORD action, FILETIME now) {
  // Whether a REG_SZ or REG_EXPAND_SZ guid value exists decides the current published state.
  bool published = false;
  plat::spool::text_of(root, kObjectGuid, published);
  if (action == DSPRINT_UNPUBLISH) {
    Hive::delete_value(root, kObjectGuid, now);
    published = false;
  } else if (action == DSPRINT_REPUBLISH || (action == DSPRINT_PUBLISH && !published)) {
    Hive::set_value(root, kObjectGuid, REG_SZ, plat::spool::sz_bytes(new_guid()), now);
    published = true;
  }
  // The PUBLISHED attribute bit is made to follow `published`. Every other attribute bit is kept.
  const DWORD attributes = plat::spool::number_of(root, plat::spool::kAttributes);
  Hive::set_value(root, plat::spool::kAttributes, REG_DWORD,
                  plat::spool::dword_bytes(published ? attributes | PRINTER_ATTRIBUTE_PUBLISHED
                                                     : attributes & ~PRINTER_ATTRIBUTE_PUBLISHED),
                  now);
  // Counts every action, UPDATE included. A missing value reads as 0, so the first action stores
  // 1.
  Hive::set_value(root, kUpdates, REG_DWORD, plat::spool::dword_bytes(plat::spool::number_of(root, kUpdates) + 1), now);
}

}  // namespace

namespace plat::spool {

// Fills a level-7 record whose guid text follows the records. While counting, p.text only reserves
// space and the record copy is skipped.
void fill_publishing(Packer &p, const Key &root) {
  bool published = false;
  const std::u16string guid = text_of(root, kObjectGuid, published);
  PRINTER_INFO_7W info{published ? p.text(guid) : nullptr, published ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH};
  if (p.writing()) std::memcpy(p.records(), &info, sizeof info);
}

}  // namespace plat::spool

extern "C" {

// Level 8 sets the printer's devmode and level 9 sets the user devmode; both skip the administer
// check. Level 7 changes the publishing state.
PLATAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  plat::spool::PrinterHandle handle;
  plat::store::HivePtr hive;
  DWORD error = 0;
  if (!plat::spool::printer_of(hPrinter, handle, hive, error)) return fail(error);
  if (Level == 8 || Level == 9) {
    if (pPrinter == nullptr || Command != 0) return fail(ERROR_INVALID_PARAMETER);
    PRINTER_INFO_9W info;  // level 8's record has the same one member
    std::memcpy(&info, pPrinter, sizeof info);
    error = Level == 8 ? plat::spool::set_printer_devmode(handle, info.pDevMode)
                       : plat::spool::set_user_devmode(*hive->find(u""), info.pDevMode);
    if (error != ERROR_SUCCESS) return fail(error);
    // Success still sets the last error explicitly, clearing any earlier value.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (Level != 7) return fail(ERROR_INVALID_LEVEL);
  if (pPrinter == nullptr || Command != 0) return fail(ERROR_INVALID_PARAMETER);
  PRINTER_INFO_7W info;
  std::memcpy(&info, pPrinter, sizeof info);
  // Any other action is refused before rights are checked or the store is touched.
  if (info.dwAction != DSPRINT_PUBLISH && info.dwAction != DSPRINT_UPDATE && info.dwAction != DSPRINT_UNPUBLISH &&
      info.dwAction != DSPRINT_REPUBLISH)
    return fail(ERROR_INVALID_PARAMETER);
  if (!plat::spool::can_administer(handle)) return fail(ERROR_ACCESS_DENIED);
  const bool done = plat::store::modify_hive(
      handle.host, PLAT_FAULT_SPOOLER_WRITE_CRASH, [&](Hive &edited, bool exists, HiveChange &change, DWORD &edit_error) {
        // Checks the record again inside the edit, because it may have been removed or replaced
        // since printer_of loaded it.
        if (!plat::spool::is_handles_printer(edited, exists, handle, edit_error)) return false;
        Key &root = *edited.find(u"");
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        publish(root, info.dwAction, now);
        // Reports a Write change for the edited hive.
        change = HiveChange::Write;
        return true;
      },
      error);
  return done ? TRUE : fail(error);
}

}  // extern "C"
