// Jobs of the stand-in spooler: the open job of each printer handle (its
// data file and counts, in this process) and the job calls. What every
// process sees of a job is its record in the port folder
// (spooler_job_store.hpp).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/host_files.hpp"
#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/security.h"
#include "plat/spooler.h"
#include "spooler_job_store.hpp"
#include "spooler_pack.hpp"
#include "spooler_store.hpp"
#include "system/test_controls.hpp"
#include "text/unicode.hpp"

namespace {

using plat::spool::JobRecord;
using plat::spool::Packer;
using plat::spool::PrinterHandle;

constexpr size_t kMaxJobText = 1024;  // characters of a document name or data type
constexpr DWORD kUserNameUnits = 257;
// Job data is gathered to this size before it goes to the data file: a
// driver writes a page in thousands of small pieces, and one system call
// each cost more than the driver's own work.
constexpr size_t kSpoolBufferBytes = size_t{1} << 18;

// A job open on a printer handle of this process.
struct OpenJob {
  std::mutex lock;  // one writer at a time on the data file
  JobRecord record;
  std::string record_file, spool_file, data_file, progress_file, collector_file;
  int fd = -1;
  int progress_fd = -1;  // the counts at each page end (write_job_progress)
  std::vector<char> pending;  // taken, not yet in the data file
  unsigned long long bytes = 0;
  DWORD failed = 0;  // the error of a failed write: the job is spoiled
  ULONGLONG started = 0;
};
using OpenJobPtr = std::shared_ptr<OpenJob>;

// The open jobs of this process by the handle object that opened them.
struct JobTable {
  std::mutex lock;
  std::map<const PrinterHandle *, OpenJobPtr> jobs;
};

JobTable &table() {
  static JobTable t;
  return t;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The collector files this process holds locked (PlatSpoolerCollectJob), by
// path: the lock says the job's data is still to be taken.
struct Collectors {
  std::mutex lock;
  std::map<std::string, int> files;
};

Collectors &collectors() {
  static Collectors c;
  return c;
}

// Takes a job's collector file, held locked while this process lives.
DWORD hold_collector(const std::string &file) {
  Collectors &c = collectors();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.files.count(file) != 0) return ERROR_SUCCESS;
  DWORD error = 0;
  const int fd = plat::spool::create_locked_job_file(file, error);
  if (fd < 0) return error == ERROR_ALREADY_EXISTS ? static_cast<DWORD>(ERROR_INVALID_PARAMETER) : error;  // another's
  c.files.emplace(file, fd);
  return ERROR_SUCCESS;
}

// The printer of a handle and the host folder of its port; false with the
// error to report.
bool printer_port(HANDLE printer, PrinterHandle &handle, std::string &port, DWORD &error) {
  plat::store::HivePtr hive;
  return plat::spool::printer_of(printer, handle, hive, error) &&
         plat::spool::port_host_folder(*hive->find(u""), port, error);
}

// Lets go of a job's collector file once the job is deleted.
void release_collector(const std::string &file) {
  Collectors &c = collectors();
  std::lock_guard<std::mutex> guard(c.lock);
  const auto found = c.files.find(file);
  if (found == c.files.end()) return;
  ::unlink(file.c_str());
  ::close(found->second);
  c.files.erase(found);
}

const PrinterHandle *owner_of(HANDLE printer) {
  return static_cast<const PrinterHandle *>(PlatHandleObject(printer, PLAT_HANDLE_PRINTER));
}

// The open job of a handle; null with the error to report.
OpenJobPtr open_job_of(HANDLE printer, DWORD &error) {
  const PrinterHandle *owner = owner_of(printer);
  if (owner == nullptr) {
    error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  JobTable &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto found = t.jobs.find(owner);
  if (found == t.jobs.end() || found->second == nullptr) {
    error = ERROR_SPL_NO_STARTDOC;
    return nullptr;
  }
  return found->second;
}

// Takes a handle's open job out of the table (null when it has none).
OpenJobPtr take_job(const PrinterHandle *owner) {
  JobTable &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto found = t.jobs.find(owner);
  if (found == t.jobs.end()) return nullptr;
  OpenJobPtr job = std::move(found->second);
  t.jobs.erase(found);
  return job;
}

std::u16string user_name() {
  char16_t name[kUserNameUnits] = {};
  DWORD size = kUserNameUnits;
  const DWORD saved = GetLastError();
  if (!GetUserNameW(reinterpret_cast<LPWSTR>(name), &size)) name[0] = u'\0';
  SetLastError(saved);
  return name;
}

// A job text of the caller: absent, or at most kMaxJobText characters.
bool job_text(LPCWSTR text, std::u16string &out) {
  out.assign(plat::wide_view(text));
  return out.size() <= kMaxJobText;
}

// Writes bytes to the job's data file; false with the job spoiled.
bool write_data(OpenJob &job, const char *bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    const ssize_t n = ::write(job.fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      job.failed = plat::error_from_errno(n < 0 ? errno : ENOSPC, ERROR_WRITE_FAULT);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Sends the gathered data to the file: at every page end, so that the data
// file holds every page ended, and before the job ends.
bool flush_data(OpenJob &job) {
  if (job.failed != 0) return false;
  const bool written = job.fd < 0 || write_data(job, job.pending.data(), job.pending.size());
  job.pending.clear();
  return written;
}

DWORD saturated(unsigned long long bytes) { return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes); }

// Ends a job: its data becomes the job file (or is dropped when the job
// was aborted or spoiled) and its record says so. The answer of EndDocPrinter.
BOOL finish(OpenJob &job, bool aborted) {
  std::lock_guard<std::mutex> guard(job.lock);
  DWORD error = 0;
  if (aborted) job.pending.clear();
  flush_data(job);
  if (job.fd >= 0 && ::close(job.fd) != 0 && job.failed == 0) job.failed = plat::error_from_errno(errno, ERROR_WRITE_FAULT);
  job.fd = -1;
  if (job.progress_fd >= 0) ::close(job.progress_fd);
  job.progress_fd = -1;
  if (aborted) {
    ::unlink(job.spool_file.c_str());
    ::unlink(job.progress_file.c_str());
    if (!plat::spool::remove_job_record(job.record_file, error)) return fail(error);
    release_collector(job.collector_file);
    return TRUE;
  }
  if (job.failed == 0 && ::rename(job.spool_file.c_str(), job.data_file.c_str()) != 0)
    job.failed = plat::error_from_errno(errno, ERROR_WRITE_FAULT);
  if (job.failed != 0) ::unlink(job.spool_file.c_str());
  job.record.status = job.failed != 0 ? JOB_STATUS_ERROR : JOB_STATUS_PRINTED;
  job.record.size = saturated(job.bytes);
  job.record.time = static_cast<DWORD>(GetTickCount64() - job.started);
  job.record.process = 0;
  // The record says it all once written: the progress goes after it.
  if (!plat::spool::write_job_record(job.record_file, job.record, error)) return fail(error);
  ::unlink(job.progress_file.c_str());
  return job.failed != 0 ? fail(job.failed) : TRUE;
}

// Opens a new job's file for writing: its data or its progress.
int create_job_file(const std::string &file) {
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, plat::kOwnerFileMode);
  if (fd >= 0) plat::set_owner_file_mode(fd);
  return fd;
}

// Closes and removes what open_job made before it failed.
void drop_job_files(OpenJob &job) {
  for (int *fd : {&job.fd, &job.progress_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  ::unlink(job.spool_file.c_str());
  ::unlink(job.progress_file.c_str());
}

// A new open job of a printer: its data file and its first record.
bool open_job(const PrinterHandle &handle, const plat::store::Key &root, OpenJob &job, DWORD &error) {
  std::string port;
  if (!plat::spool::port_host_folder(root, port, error)) return false;
  plat::make_host_folders(port);
  plat::spool::end_dead_jobs(port);
  plat::spool::remove_taken_jobs(port);
  do {
    if (!plat::spool::next_job_id(job.record.id, error)) return false;
  } while (plat::spool::job_number_taken(port, job.record.id));
  job.record_file = plat::spool::job_record_file(port, job.record.id);
  job.spool_file = plat::spool::job_spool_file(port, job.record.id);
  job.data_file = plat::spool::job_data_file(port, job.record.id);
  job.progress_file = plat::spool::job_progress_file(port, job.record.id);
  job.collector_file = plat::spool::job_collector_file(port, job.record.id);
  job.pending.reserve(kSpoolBufferBytes);
  bool present = false;
  JobRecord &r = job.record;
  r.printer_id = handle.id;
  r.printer = plat::spool::text_of(root, plat::spool::kPrinterName, present);
  r.driver = plat::spool::text_of(root, plat::spool::kDriverNameField, present);
  r.processor = plat::spool::text_of(root, u"PrintProcessor", present);
  r.parameters = plat::spool::text_of(root, u"Parameters", present);
  r.devmode = handle.devmode;
  if (const plat::store::Value *devmode = plat::spool::stored_devmode(root); r.devmode.empty() && devmode != nullptr)
    r.devmode = devmode->data;
  r.user = user_name();
  r.process = static_cast<DWORD>(::getpid());
  GetSystemTime(&r.submitted);
  job.started = GetTickCount64();
  // The spooled data is there, locked, before the record names the job: a
  // job whose writer dies at any point is told from a live one, and none is
  // left without a hidden file that leads the next start to it
  // (end_dead_jobs).
  job.fd = plat::spool::create_locked_job_file(job.spool_file, error);
  if (job.fd >= 0) {
    job.progress_fd = create_job_file(job.progress_file);
    if (job.progress_fd < 0) error = plat::error_from_errno(errno, ERROR_PATH_NOT_FOUND);
  }
  if (job.progress_fd >= 0 && plat::spool::write_job_record(job.record_file, r, error)) return true;
  drop_job_files(job);
  return false;
}

// The port folder and printer id of a handle for GetJobW and EnumJobsW,
// after their common checks; false with the error to report.
bool jobs_port(HANDLE printer, DWORD level, LPBYTE block, DWORD size, std::string &port, std::u16string &printer_id,
               DWORD &error) {
  PrinterHandle handle;
  plat::store::HivePtr hive;
  if (!plat::spool::printer_of(printer, handle, hive, error) ||
      !plat::spool::port_host_folder(*hive->find(u""), port, error))
    return false;
  printer_id = handle.id;
  error = level != 1 && level != 2 ? ERROR_INVALID_LEVEL : block == nullptr && size > 0 ? ERROR_INVALID_USER_BUFFER : 0;
  return error == 0;
}

}  // namespace

namespace plat::spool {

void end_job_of(const PrinterHandle *handle) {
  if (OpenJobPtr job = take_job(handle)) {
    const DWORD saved = GetLastError();
    finish(*job, false);
    SetLastError(saved);
  }
}

}  // namespace plat::spool

extern "C" {

PLATAPI DWORD PlatSpoolerPortFolder(HANDLE hPrinter, LPWSTR lpFolder, DWORD nSize) {
  PrinterHandle handle;
  plat::store::HivePtr hive;
  DWORD error = 0;
  if (!plat::spool::printer_of(hPrinter, handle, hive, error)) return fail(error);
  const std::u16string folder = plat::spool::port_folder(*hive->find(u""));
  if (lpFolder == nullptr || nSize <= folder.size()) return static_cast<DWORD>(folder.size() + 1);
  folder.copy(lpFolder, folder.size());
  lpFolder[folder.size()] = u'\0';
  return static_cast<DWORD>(folder.size());
}

PLATAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  PrinterHandle handle;
  plat::store::HivePtr hive;
  DWORD error = 0;
  if (!plat::spool::printer_of(hPrinter, handle, hive, error)) return fail(error);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  if (pDocInfo == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (plat::injected_call_failure(PLAT_CALL_START_DOC_PRINTER, {}, error)) return fail(error);
  DOC_INFO_1W doc;
  std::memcpy(&doc, pDocInfo, sizeof doc);
  auto job = std::make_shared<OpenJob>();
  if (!job_text(doc.pDocName, job->record.document) || !job_text(doc.pDatatype, job->record.datatype))
    return fail(ERROR_INVALID_PARAMETER);
  job->record.has_document = doc.pDocName != nullptr;
  if (job->record.datatype.empty()) job->record.datatype = handle.datatype.empty() ? u"RAW" : handle.datatype;

  // Claim the handle's one job before the files are made.
  const PrinterHandle *owner = owner_of(hPrinter);
  JobTable &t = table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.jobs.emplace(owner, nullptr).second) return fail(ERROR_INVALID_PRINTER_STATE);
  }
  if (!open_job(handle, *hive->find(u""), *job, error)) {
    std::lock_guard<std::mutex> guard(t.lock);
    t.jobs.erase(owner);
    return fail(error);
  }
  const DWORD id = job->record.id;
  std::lock_guard<std::mutex> guard(t.lock);
  t.jobs[owner] = std::move(job);
  return id;
}

PLATAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  DWORD error = 0;
  return open_job_of(hPrinter, error) != nullptr ? TRUE : fail(error);
}

PLATAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  DWORD error = 0;
  const OpenJobPtr job = open_job_of(hPrinter, error);
  if (job == nullptr) return fail(error);
  if (pBuf == nullptr && cbBuf > 0) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(job->lock);
  if (job->failed != 0) return fail(job->failed);
  if (plat::injected_call_failure(PLAT_CALL_WRITE_PRINTER, {}, error)) {
    job->failed = error;
    return fail(error);
  }
  const auto *bytes = static_cast<const char *>(pBuf);
  DWORD written = 0;
  if (job->pending.size() + cbBuf > kSpoolBufferBytes && !flush_data(*job)) return fail(job->failed);
  if (cbBuf >= kSpoolBufferBytes) {
    if (write_data(*job, bytes, cbBuf)) written = cbBuf;
  } else {
    job->pending.insert(job->pending.end(), bytes, bytes + cbBuf);
    written = cbBuf;
  }
  job->bytes += written;
  *pcWritten = written;
  return job->failed != 0 ? fail(job->failed) : TRUE;
}

PLATAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  DWORD error = 0;
  const OpenJobPtr job = open_job_of(hPrinter, error);
  if (job == nullptr) return fail(error);
  std::lock_guard<std::mutex> guard(job->lock);
  if (!flush_data(*job)) return fail(job->failed);
  ++job->record.pages;
  job->record.size = saturated(job->bytes);
  return plat::spool::write_job_progress(job->progress_fd, job->record.pages, job->record.size, error) ? TRUE
                                                                                                     : fail(error);
}

PLATAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  const PrinterHandle *owner = owner_of(hPrinter);
  if (owner == nullptr) return fail(ERROR_INVALID_HANDLE);
  const OpenJobPtr job = take_job(owner);
  if (job == nullptr) return fail(ERROR_INVALID_PRINTER_STATE);
  return finish(*job, false);
}

PLATAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  const PrinterHandle *owner = owner_of(hPrinter);
  if (owner == nullptr) return fail(ERROR_INVALID_HANDLE);
  const OpenJobPtr job = take_job(owner);
  if (job == nullptr) return fail(ERROR_SPL_NO_STARTDOC);
  return finish(*job, true);
}

PLATAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  if (Level != 0) return fail(ERROR_INVALID_LEVEL);
  if (pJob != nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (Command != JOB_CONTROL_DELETE) return fail(ERROR_NOT_SUPPORTED);
  PrinterHandle handle;
  std::string port;
  DWORD error = 0;
  if (!printer_port(hPrinter, handle, port, error)) return fail(error);
  if (const PrinterHandle *owner = owner_of(hPrinter); owner != nullptr) {
    OpenJobPtr own;
    {
      JobTable &t = table();
      std::lock_guard<std::mutex> guard(t.lock);
      const auto found = t.jobs.find(owner);
      if (found != t.jobs.end() && found->second != nullptr && found->second->record.id == JobId) own = found->second;
    }
    if (own != nullptr) return AbortPrinter(hPrinter);
  }
  const std::string record_file = plat::spool::job_record_file(port, JobId);
  plat::spool::JobRecord job;
  bool exists = false;
  if (!plat::spool::read_job_record(record_file, handle.id, job, exists, error)) return fail(error);
  if (JobId == 0 || !exists || (job.status & JOB_STATUS_SPOOLING) != 0) return fail(ERROR_INVALID_PARAMETER);
  ::unlink(plat::spool::job_data_file(port, JobId).c_str());
  if (!plat::spool::remove_job_record(record_file, error)) return fail(error);
  release_collector(plat::spool::job_collector_file(port, JobId));
  return TRUE;
}

PLATAPI BOOL PlatSpoolerCollectJob(HANDLE hPrinter, DWORD JobId, BOOL bCollect) {
  PrinterHandle handle;
  std::string port;
  DWORD error = 0;
  if (!printer_port(hPrinter, handle, port, error)) return fail(error);
  plat::spool::JobRecord job;
  bool exists = false;
  if (!plat::spool::read_job_record(plat::spool::job_record_file(port, JobId), handle.id, job, exists, error))
    return fail(error);
  if (JobId == 0 || !exists) return fail(ERROR_INVALID_PARAMETER);
  const std::string collector = plat::spool::job_collector_file(port, JobId);
  if (!bCollect) {
    release_collector(collector);
    return TRUE;
  }
  error = hold_collector(collector);
  return error == ERROR_SUCCESS ? TRUE : fail(error);
}

PLATAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (pcbNeeded == nullptr) return fail(ERROR_INVALID_PARAMETER);
  std::string port;
  std::u16string printer_id;
  JobRecord job;
  DWORD error = 0, position = 0;
  bool exists = false;
  if (!jobs_port(hPrinter, Level, pJob, cbBuf, port, printer_id, error) ||
      !plat::spool::find_job_record(port, printer_id, JobId, job, position, exists, error))
    return fail(error);
  if (!exists) return fail(ERROR_INVALID_PARAMETER);
  bool fitted = false;
  const size_t needed = plat::spool::pack_records(
      pJob, cbBuf, Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W),
      [&](Packer &p) { plat::spool::fill_job_info(p, Level, 0, job, position); }, fitted);
  *pcbNeeded = static_cast<DWORD>(needed);
  return fitted ? TRUE : fail(ERROR_INSUFFICIENT_BUFFER);
}

PLATAPI BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                              LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (pcbNeeded == nullptr || pcReturned == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  std::vector<JobRecord> jobs;
  std::string port;
  std::u16string printer_id;
  DWORD error = 0;
  if (!jobs_port(hPrinter, Level, pJob, cbBuf, port, printer_id, error) ||
      !plat::spool::list_job_records(port, printer_id, jobs, error))
    return fail(error);
  const size_t first = std::min<size_t>(FirstJob, jobs.size());
  const size_t count = std::min<size_t>(NoJobs, jobs.size() - first);
  const size_t size = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  bool fitted = false;
  const size_t needed = plat::spool::pack_records(
      pJob, cbBuf, size * count,
      [&](Packer &p) {
        for (size_t i = 0; i < count; ++i)
          plat::spool::fill_job_info(p, Level, i, jobs[first + i], static_cast<DWORD>(first + i + 1));
      },
      fitted);
  *pcbNeeded = static_cast<DWORD>(needed);
  if (!fitted) return fail(ERROR_INSUFFICIENT_BUFFER);
  *pcReturned = static_cast<DWORD>(count);
  return TRUE;
}

}  // extern "C"
