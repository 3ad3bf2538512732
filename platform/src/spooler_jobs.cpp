// Jobs of the stand-in spooler: the open job of each printer handle of this
// process, kept in memory, and the job queries.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/security.h"
#include "plat/spooler.h"
#include "spooler_pack.hpp"
#include "spooler_store.hpp"
#include "unicode.hpp"

namespace {

using plat::spool::Packer;
using plat::spool::PrinterHandle;

// A document name or data type of 1024 characters is accepted; 1025 makes StartDocPrinterW fail
// with ERROR_INVALID_PARAMETER.
constexpr size_t kMaxJobText = 1024;  // characters of a document name or data type
// The size of the name buffer in UTF-16 units; it is passed to GetUserNameW both as the array's
// extent and as its size.
constexpr DWORD kUserNameUnits = 257;

// A snapshot of the printer's record taken at StartDocPrinterW, so later changes to the printer do
// not change what GetJobW reports.
struct Job {
  // Only ever compared, never dereferenced here; end_job_of and EndDocPrinter find the job by this
  // pointer.
  const PrinterHandle *owner;  // the handle that opened it
  // GetJobW answers only for handles whose printer Id matches this.
  std::u16string printer_id;   // the printer it prints on
  std::u16string printer, driver, processor, parameters, user, document, datatype;
  // Tells a null document name from an empty one: only a non-null name fills pDocument.
  bool has_document = false;
  std::string devmode;  // the printer's default device mode, or empty
  SYSTEMTIME submitted{};
};

// The jobs of this process by id, and the next id.
struct JobTable {
  // Guards both `jobs` and `next`; every reader and writer of the table takes it.
  std::mutex lock;
  std::map<DWORD, Job> jobs;
  // Ids start at 1, so the 0 that fail() returns through StartDocPrinterW can never be mistaken
  // for a job id.
  DWORD next = 1;
};

JobTable &table() {
  // A function-local static, built on first use.
  static JobTable t;
  return t;
}

// Returns FALSE, which StartDocPrinterW also returns as the job id 0 that means failure.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

template <typename T>
void put(LPBYTE record, size_t offset, T value) {
  // A null record is the sizing pass, so nothing is written; memcpy avoids assuming the record is
  // aligned.
  if (record != nullptr) std::memcpy(record + offset, &value, sizeof value);
}

const PrinterHandle *owner_of(HANDLE printer) {
  // Null for a handle that is not a printer handle, which EndDocPrinter reports as
  // ERROR_INVALID_HANDLE.
  return static_cast<const PrinterHandle *>(PlatHandleObject(printer, PLAT_HANDLE_PRINTER));
}

std::u16string user_name() {
  char16_t name[kUserNameUnits] = {};
  DWORD size = kUserNameUnits;
  // The last error is saved and restored so that a failed user-name lookup cannot replace the
  // caller's error; on failure the name is empty.
  const DWORD saved = GetLastError();
  if (!GetUserNameW(reinterpret_cast<LPWSTR>(name), &size)) name[0] = u'\0';
  SetLastError(saved);
  return name;
}

// The texts of a job record that levels 1 and 2 share, at their offsets.
template <typename Info>
void fill_common(Packer &p, LPBYTE record, const Job &job, DWORD id) {
  // Written once for both JOB_INFO_1W and JOB_INFO_2W, with each field placed at that type's own
  // offset.
  put(record, offsetof(Info, JobId), id);
  put(record, offsetof(Info, pPrinterName), p.text(job.printer));
  put(record, offsetof(Info, pUserName), p.text(job.user));
  if (job.has_document) put(record, offsetof(Info, pDocument), p.text(job.document));
  put(record, offsetof(Info, pDatatype), p.text(job.datatype));
  // Every job is reported as spooling, at default priority and in position 1.
  put(record, offsetof(Info, Status), DWORD{JOB_STATUS_SPOOLING});
  put(record, offsetof(Info, Priority), DWORD{DEF_PRIORITY});
  put(record, offsetof(Info, Position), DWORD{1});
  put(record, offsetof(Info, Submitted), job.submitted);
}

void fill_job(Packer &p, DWORD level, const Job &job, DWORD id) {
  // During the sizing pass there is no record, so each put writes nothing.
  LPBYTE record = p.writing() ? p.records() : nullptr;
  if (level == 1) return fill_common<JOB_INFO_1W>(p, record, job, id);
  fill_common<JOB_INFO_2W>(p, record, job, id);
  put(record, offsetof(JOB_INFO_2W, pNotifyName), p.text(job.user));
  // An empty text leaves its pointer unset rather than pointing at an empty string.
  if (!job.processor.empty()) put(record, offsetof(JOB_INFO_2W, pPrintProcessor), p.text(job.processor));
  if (!job.parameters.empty()) put(record, offsetof(JOB_INFO_2W, pParameters), p.text(job.parameters));
  if (!job.driver.empty()) put(record, offsetof(JOB_INFO_2W, pDriverName), p.text(job.driver));
  if (!job.devmode.empty()) put(record, offsetof(JOB_INFO_2W, pDevMode), p.bytes(job.devmode));
}

// A job text of the caller: absent, or at most kMaxJobText characters.
bool job_text(LPCWSTR text, std::u16string &out) {
  out.assign(plat::wide_view(text));
  return out.size() <= kMaxJobText;
}

}  // namespace

namespace plat::spool {

void end_job_of(const PrinterHandle *handle) {
  // Erases the handle's job, if any; there is at most one, because StartDocPrinterW refuses a
  // second.
  JobTable &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::erase_if(t.jobs, [&](const auto &entry) { return entry.second.owner == handle; });
}

}  // namespace plat::spool

extern "C" {

PLATAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  PrinterHandle handle;
  plat::store::HivePtr hive;
  DWORD error = 0;
  // The handle and its printer are checked before the level and the document info, so a stale
  // handle reports its own error first.
  if (!plat::spool::printer_of(hPrinter, handle, hive, error)) return fail(error);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  if (pDocInfo == nullptr) return fail(ERROR_INVALID_PARAMETER);
  DOC_INFO_1W doc;
  // Copied out with memcpy because the caller's buffer need not be aligned.
  std::memcpy(&doc, pDocInfo, sizeof doc);
  Job job;
  job.owner = owner_of(hPrinter);
  job.printer_id = handle.id;
  if (!job_text(doc.pDocName, job.document) || !job_text(doc.pDatatype, job.datatype))
    return fail(ERROR_INVALID_PARAMETER);
  job.has_document = doc.pDocName != nullptr;
  // An absent or empty data type becomes "RAW".
  if (job.datatype.empty()) job.datatype = u"RAW";
  const plat::store::Key &root = *hive->find(u"");
  bool present = false;
  job.printer = plat::spool::text_of(root, plat::spool::kPrinterName, present);
  job.driver = plat::spool::text_of(root, plat::spool::kDriverNameField, present);
  job.processor = plat::spool::text_of(root, u"PrintProcessor", present);
  job.parameters = plat::spool::text_of(root, u"Parameters", present);
  // A device mode that is missing or does not fit its stored bytes leaves `devmode` empty, and
  // level 2 then leaves pDevMode unset.
  if (const plat::store::Value *devmode = plat::spool::stored_devmode(root); devmode != nullptr)
    job.devmode = devmode->data;
  job.user = user_name();
  GetSystemTime(&job.submitted);

  JobTable &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // The one-open-job check runs under the same lock as the insert, so two threads using one handle
  // cannot both start a job. A refused start uses up no id.
  for (const auto &entry : t.jobs)
    if (entry.second.owner == job.owner) return fail(ERROR_INVALID_PRINTER_STATE);
  const DWORD id = t.next++;
  t.jobs.emplace(id, std::move(job));
  return id;
}

PLATAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  const PrinterHandle *owner = owner_of(hPrinter);
  if (owner == nullptr) return fail(ERROR_INVALID_HANDLE);
  JobTable &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Finishing with no open job gives ERROR_INVALID_PRINTER_STATE; the printer's record is not
  // consulted.
  if (std::erase_if(t.jobs, [&](const auto &entry) { return entry.second.owner == owner; }) == 0)
    return fail(ERROR_INVALID_PRINTER_STATE);
  return TRUE;
}

PLATAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  // The pointer for the needed size is checked before anything else, since every later result
  // writes through it.
  if (pcbNeeded == nullptr) return fail(ERROR_INVALID_PARAMETER);
  PrinterHandle handle;
  plat::store::HivePtr hive;
  DWORD error = 0;
  if (!plat::spool::printer_of(hPrinter, handle, hive, error)) return fail(error);
  if (Level != 1 && Level != 2) return fail(ERROR_INVALID_LEVEL);
  // A null buffer is accepted only with a size of 0, which makes the call a size query.
  if (pJob == nullptr && cbBuf > 0) return fail(ERROR_INVALID_USER_BUFFER);
  Job job;
  {
    JobTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto found = t.jobs.find(JobId);
    // An unknown id, or a job on another printer, gives ERROR_INVALID_PARAMETER. Any handle on the
    // same printer may read the job, not only the one that started it.
    if (found == t.jobs.end() || found->second.printer_id != handle.id) return fail(ERROR_INVALID_PARAMETER);
    // The job is copied under the lock and packed after the lock is released, so packing works on
    // a stable copy even if the job ends meanwhile.
    job = found->second;
  }
  bool fitted = false;
  const size_t needed = plat::spool::pack_records(
      pJob, cbBuf, Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W),
      [&](Packer &p) { fill_job(p, Level, job, JobId); }, fitted);
  *pcbNeeded = static_cast<DWORD>(needed);
  return fitted ? TRUE : fail(ERROR_INSUFFICIENT_BUFFER);
}

}  // extern "C"
