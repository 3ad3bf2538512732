// The operations of the bidirectional manager over the simulated printers:
// handles and their replies, the argument checks of an outside library, and
// the record of every call.
#include "bidi_manager.hpp"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "companion.hpp"
#include "device_profile.hpp"
#include "device_replies.hpp"
#include "live_set.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"
#include "texts.hpp"

namespace melv::bidi {

namespace {

using melv::companion::hex;
using melv::companion::record;

// Printer names longer than this many characters fail bounded_text in Open, which then answers
// ERROR_INVALID_PARAMETER exactly as it does for an empty name.
constexpr size_t kMaxPrinterName = 260;
// Query checks this count under the connections lock and answers ERROR_NOT_ENOUGH_MEMORY once a
// connection holds this many replies.
constexpr size_t kMaxReplies = 16;  // per handle; a caller asking more leaks them

struct Connection;

// One query's answer, owned by its Connection's replies vector. SubQuery uses owner to refuse a
// reply handle passed with another connection's handle, and GetKindRecord uses it to reach the
// profile. Only SubQuery sets device_ready, and GetKindRecord requires it.
struct Reply {
  Connection *owner = nullptr;
  DeviceReply data;
  bool device_ready = false;
};

// An Open handle points at one of these. The profile is read once at Open, so later edits of the
// file do not reach this handle. The replies made by its Query calls are freed together with it in
// Close.
struct Connection {
  DeviceProfile profile;
  std::vector<std::unique_ptr<Reply>> replies;
};

// Function-local, so that loading the library runs no constructor.
melv::companion::LiveSet<Connection> &connections() {
  static melv::companion::LiveSet<Connection> live;
  return live;
}
melv::companion::LiveSet<Reply> &replies() {
  static melv::companion::LiveSet<Reply> live;
  return live;
}

using melv::companion::answer_false;
using melv::companion::answer_true;
using melv::companion::faulted;

// Reads the printer's profile; 0 or the error Open answers.
DWORD load_profile(std::u16string_view printer, DeviceProfile &profile) {
  // The read is bounded one byte past kMaxProfileBytes, the same limit parse_device_profile passes
  // to its text parser.
  std::string text;
  const int read = melv::companion::read_state_file(device_profile_file(printer), text, kMaxProfileBytes + 1);
  if (read == EINVAL) return ERROR_INVALID_DATA;  // no profile stands there
  if (read != 0) return ERROR_BAD_NETPATH;        // nothing answers
  std::vector<std::string> problems;
  if (!parse_device_profile(text, profile, problems)) return ERROR_INVALID_DATA;
  // Power = unreachable fails Open with the profile's OpenError, or with ERROR_BAD_NETPATH when
  // that is 0. Power = off still opens the printer.
  if (profile.power == Power::Unreachable) return profile.open_error != 0 ? profile.open_error : ERROR_BAD_NETPATH;
  return ERROR_SUCCESS;
}

BOOL WINAPI Open(LPCWSTR pszPrinter, HANDLE *phBidi, LPDWORD pdwConnected) {
  std::u16string printer;
  const bool named = melv::companion::bounded_text(pszPrinter, kMaxPrinterName, printer) && !printer.empty();
  const std::string line = "Open " + (named ? melv::companion::to_utf8(printer) : std::string("?"));
  // faulted is asked first, so when it reports true the call answers FALSE before any argument is
  // looked at.
  if (faulted("Open", line)) return FALSE;
  if (!named || phBidi == nullptr || pdwConnected == nullptr) return answer_false(line, ERROR_INVALID_PARAMETER);
  *phBidi = nullptr;
  *pdwConnected = 0;
  HANDLE spooled = nullptr;
  // The spooler must know the printer: OpenPrinterW's failure passes its last error straight on.
  // Its handle is closed at once, before the profile is read.
  if (!OpenPrinterW(printer.c_str(), &spooled, nullptr)) return answer_false(line, GetLastError());
  ClosePrinter(spooled);
  auto connection = std::make_unique<Connection>();
  if (const DWORD error = load_profile(printer, connection->profile); error != ERROR_SUCCESS) return answer_false(line, error);
  *pdwConnected = connection->profile.power == Power::On ? 1 : 0;
  // The handle is the Connection pointer itself. It joins the live set before release, so later
  // calls can find it through connections().find.
  connections().add(connection.get());
  *phBidi = connection.release();
  return answer_true(line + " connected " + std::to_string(*pdwConnected));
}

BOOL WINAPI Close(HANDLE hBidi) {
  if (faulted("Close", "Close")) return FALSE;
  Connection *connection = connections().take(hBidi);
  // A handle that take does not return answers ERROR_INVALID_HANDLE, and a connection is deleted
  // only after take has returned it.
  if (connection == nullptr) return answer_false("Close", ERROR_INVALID_HANDLE);
  // Each reply handle leaves the replies set before delete frees the Reply objects through the
  // unique_ptrs, so GetRecord, GetKindRecord and SubQuery stop finding them.
  for (const auto &reply : connection->replies) replies().take(reply.get());
  delete connection;
  return answer_true("Close");
}

// A reply's answer when the profile says the printer answers with an error.
BOOL answer_query(const std::string &line, const Connection &c, HANDLE *phReply, Reply *reply) {
  // A QueryError of 0 hands out the reply and succeeds; any other value fails with that error.
  const DWORD error = c.profile.query_error;
  if (error == ERROR_SUCCESS) {
    *phReply = reply;
    return answer_true(line);
  }
  // Only ERROR_SEM_IS_SET hands the reply handle out along with the failure. On other errors,
  // *phReply stays as it was: null after Query, or the caller's handle in SubQuery.
  if (error == ERROR_SEM_IS_SET) *phReply = reply;
  return answer_false(line, error);
}

BOOL WINAPI Query(HANDLE hBidi, HANDLE *phReply, DWORD dwMask, ULONGLONG *pqwUnused) {
  const std::string line = "Query " + hex(dwMask);
  if (faulted("Query", line)) return FALSE;
  Connection *c = connections().find(hBidi);
  if (c == nullptr) return answer_false(line, ERROR_INVALID_HANDLE);
  // The mask must be nonzero and hold only known bits. pqwUnused must be non-null, and on success
  // it receives the mask back.
  if (phReply == nullptr || pqwUnused == nullptr || !known_mask(dwMask)) return answer_false(line, ERROR_INVALID_PARAMETER);
  *phReply = nullptr;
  if (c->profile.power != Power::On) return answer_false(line, ERROR_NOT_READY);
  // The reply is built outside the lock. If the limit is reached, the early return lets the
  // unique_ptr free the unused reply.
  auto reply = std::make_unique<Reply>();
  reply->owner = c;
  reply->data = build_reply(c->profile, dwMask);
  Reply *made = reply.get();
  {
    std::lock_guard<std::mutex> guard(connections().lock());
    if (c->replies.size() >= kMaxReplies) return answer_false(line, ERROR_NOT_ENOUGH_MEMORY);
    c->replies.push_back(std::move(reply));
  }
  // The reply is registered only after its connection stores it.
  replies().add(made);
  *pqwUnused = dwMask;
  return answer_query(line, *c, phReply, made);
}

BOOL WINAPI SubQuery(HANDLE hBidi, HANDLE *phReply, WORD wKind, DWORD dwOne) {
  const std::string line = "SubQuery " + std::to_string(wKind) + " " + std::to_string(dwOne);
  if (faulted("SubQuery", line)) return FALSE;
  Connection *c = connections().find(hBidi);
  if (c == nullptr || phReply == nullptr) return answer_false(line, c == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
  // *phReply is an input here and must name a reply of this same connection.
  Reply *reply = replies().find(*phReply);
  if (reply == nullptr || reply->owner != c) return answer_false(line, ERROR_INVALID_HANDLE);
  if (wKind != BIDI_KIND_DEVICE || dwOne != 1) return answer_false(line, ERROR_INVALID_PARAMETER);
  // Only the device kind with dwOne 1 gets this far. The call then answers like Query, with the
  // profile's QueryError.
  reply->device_ready = true;
  return answer_query(line, *c, phReply, reply);
}

BOOL WINAPI GetModelName(HANDLE hBidi, DWORD dwZero, LPWSTR pszModel, DWORD cchModel) {
  const std::string line = "GetModelName " + std::to_string(cchModel);
  if (faulted("GetModelName", line)) return FALSE;
  const Connection *c = connections().find(hBidi);
  if (c == nullptr) return answer_false(line, ERROR_INVALID_HANDLE);
  if (dwZero != 0 || pszModel == nullptr || cchModel == 0) return answer_false(line, ERROR_INVALID_PARAMETER);
  if (c->profile.power != Power::On) return answer_false(line, ERROR_NOT_READY);
  // The buffer must hold the model and its terminating null. A 3-character model needs cchModel of
  // at least 4, so 3 answers ERROR_INSUFFICIENT_BUFFER.
  if (cchModel <= c->profile.model.size()) return answer_false(line, ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(pszModel, c->profile.model.c_str(), (c->profile.model.size() + 1) * sizeof(char16_t));
  return answer_true(line);
}

// The size-then-data protocol over one record; false with the last error.
bool deliver(const Record *r, PVOID buffer, DWORD size, LPDWORD needed, DWORD &error) {
  // An absent record counts as 0 bytes, which deliver reports as success with nothing copied.
  const DWORD bytes = r == nullptr ? 0 : static_cast<DWORD>(r->bytes.size());
  // With no buffer, only the size is reported: 0 for an empty record, otherwise whatever
  // reported_size gives for the byte count.
  if (buffer == nullptr) {
    *needed = bytes == 0 ? 0 : melv::companion::reported_size(bytes);
    return true;
  }
  *needed = bytes;
  // With a buffer, *needed is the exact byte count even on failure. A 12-byte record with size 8
  // sets *needed to 12 and gives ERROR_INSUFFICIENT_BUFFER.
  if (size < bytes) {
    error = ERROR_INSUFFICIENT_BUFFER;
    return false;
  }
  if (bytes != 0) std::memcpy(buffer, r->bytes.data(), bytes);
  return true;
}

const Record *find_record(const std::map<DWORD, Record> &records, DWORD code) {
  const auto found = records.find(code);
  return found == records.end() ? nullptr : &found->second;
}

LONG WINAPI GetRecord(HANDLE hReply, DWORD dwCode, PVOID pBuffer, DWORD cbBuffer, LPDWORD pcbNeeded) {
  const std::string line = "GetRecord " + std::to_string(dwCode) + " size " + std::to_string(cbBuffer);
  if (faulted("GetRecord", line)) return -1;
  const Reply *reply = replies().find(hReply);
  // error keeps the first failure so that the single answer_false at the end reports it. A known
  // code that the reply lacks returns 0 entries with *pcbNeeded 0.
  DWORD error = reply == nullptr ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
  // A null buffer is allowed only together with size 0, which is deliver's size call.
  if (error == ERROR_SUCCESS && (!known_record(dwCode) || pcbNeeded == nullptr || (pBuffer == nullptr && cbBuffer != 0)))
    error = ERROR_INVALID_PARAMETER;
  const Record *r = reply == nullptr ? nullptr : find_record(reply->data.records, dwCode);
  if (error == ERROR_SUCCESS && deliver(r, pBuffer, cbBuffer, pcbNeeded, error)) {
    const LONG entries = r == nullptr ? 0 : r->entries;
    record(line + " -> " + std::to_string(entries) + " needed " + std::to_string(*pcbNeeded));
    SetLastError(ERROR_SUCCESS);
    return entries;
  }
  answer_false(line, error);
  return -1;
}

BOOL WINAPI GetKindRecord(HANDLE hReply, WORD wKind, DWORD dwCode, PVOID pBuffer, DWORD cbBuffer, LPDWORD pcbNeeded) {
  const std::string line =
      "GetKindRecord " + std::to_string(wKind) + " " + std::to_string(dwCode) + " size " + std::to_string(cbBuffer);
  if (faulted("GetKindRecord", line)) return FALSE;
  const Reply *reply = replies().find(hReply);
  if (reply == nullptr) return answer_false(line, ERROR_INVALID_HANDLE);
  if (wKind != BIDI_KIND_DEVICE || !known_device_record(dwCode) || pcbNeeded == nullptr ||
      (pBuffer == nullptr && cbBuffer != 0))
    return answer_false(line, ERROR_INVALID_PARAMETER);
  // Device records are only given after SubQuery has marked this reply.
  if (!reply->device_ready) return answer_false(line, ERROR_NOT_READY);
  const Record *r = find_record(reply->data.device_records, dwCode);
  DWORD error = ERROR_SUCCESS;
  if (!deliver(r, pBuffer, cbBuffer, pcbNeeded, error)) return answer_false(line, error);
  // This printer's size calls say "access denied" although they answer.
  if (pBuffer == nullptr && r != nullptr && reply->owner->profile.size_call_denied)
    return answer_false(line + " needed " + std::to_string(*pcbNeeded), ERROR_ACCESS_DENIED);
  return answer_true(line + " needed " + std::to_string(*pcbNeeded));
}

}  // namespace

bool initialize(NORVE_BIDI_API &api) {
  const std::string line = "NorveInitializeBidiApiV2W";
  if (faulted("NorveInitializeBidiApiV2W", line)) return false;
  // A nonzero init_refusal fails the init with that error before any slot of api is written.
  if (const DWORD refused = melv::companion::init_refusal(); refused != 0) return answer_false(line, refused) != FALSE;
  api.qwVersion = BIDI_API_VERSION;
  api.Open = Open;
  api.Close = Close;
  api.Query = Query;
  api.SubQuery = SubQuery;
  api.GetModelName = GetModelName;
  // pReserved is written explicitly, so the table holds null there.
  api.pReserved = nullptr;
  api.GetRecord = GetRecord;
  api.GetKindRecord = GetKindRecord;
  return answer_true(line) != FALSE;
}

}  // namespace melv::bidi
