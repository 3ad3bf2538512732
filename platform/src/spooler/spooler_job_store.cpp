// Job records in port folders, the spooler's job ids and JOB_INFO records.
#include "spooler_job_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/host_files.hpp"
#include "files/paths.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "spooler_store.hpp"

namespace plat::spool {

namespace {

using store::Hive;
using store::HiveChange;
using store::Key;

// Record files end in this, so a record of id 42 is "<port>/00042.job". port_ids recognises a
// record by this same extension when it scans a port folder.
constexpr std::string_view kRecordExtension = ".job";
// The value in the spooler's ids store that holds the next id to hand out.
constexpr std::u16string_view kNextJobId = u"NextJobId";
// The device mode, document name and submit time are kept apart from the tables below. The first
// and last are binary. The document is written only when has_document is set, so a record can tell
// an absent name from an empty one.
constexpr std::u16string_view kDevModeValue = u"DevMode";
constexpr std::u16string_view kSubmittedValue = u"Submitted";
constexpr std::u16string_view kDocumentValue = u"Document";

// The texts and numbers of a record, by value name.
struct TextField {
  std::u16string_view value;
  std::u16string JobRecord::*member;
};
// Each entry pairs a stored value name with a JobRecord member. record_from and write_job_record
// walk the same table, so a field added here is both read and written.
constexpr TextField kTexts[] = {
    {u"PrinterId", &JobRecord::printer_id}, {u"Printer", &JobRecord::printer},
    {u"UserName", &JobRecord::user},        {u"Datatype", &JobRecord::datatype},
    {u"PrintProcessor", &JobRecord::processor}, {u"Parameters", &JobRecord::parameters},
    {u"DriverName", &JobRecord::driver},
};
// The DWORD fields of a record, stored as REG_DWORD and walked the same way as kTexts.
struct NumberField {
  std::u16string_view value;
  DWORD JobRecord::*member;
};
constexpr NumberField kNumbers[] = {
    {u"JobId", &JobRecord::id}, {u"Status", &JobRecord::status}, {u"TotalPages", &JobRecord::pages},
    {u"Size", &JobRecord::size}, {u"Time", &JobRecord::time},    {u"Process", &JobRecord::process},
};

// Copies `value` to `offset` bytes into `record` with memcpy, so the record's alignment never
// matters. With a null record (the packer's sizing pass) it writes nothing, so fill_common makes
// the same calls whether it measures or fills.
template <typename T>
void put(LPBYTE record, size_t offset, T value) {
  if (record != nullptr) std::memcpy(record + offset, &value, sizeof value);
}

// "<port>/<prefix><id, at least five digits><extension>".
std::string numbered(const std::string &port, DWORD id, std::string_view prefix, std::string_view extension) {
  // %05lu pads to at least five digits and grows past them: id 7 gives "00007", id 123456 gives
  // "123456". The largest DWORD, 4294967295, takes 10 digits and fits the buffer with its
  // terminator.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05lu", static_cast<unsigned long>(id));
  return port + "/" + std::string(prefix) + digits + std::string(extension);
}

// `present` is asked for and ignored for the table texts. Only the document keeps its presence, in
// has_document.
void record_from(const Key &root, JobRecord &job) {
  bool present = false;
  for (const TextField &field : kTexts) job.*field.member = text_of(root, field.value, present);
  for (const NumberField &field : kNumbers) job.*field.member = number_of(root, field.value);
  job.document = text_of(root, kDocumentValue, job.has_document);
  // Only a device mode whose stated sizes fit its stored bytes goes out.
  const store::Value *devmode = stored_devmode(root);
  // An empty string here stands for "no device mode" in both write_job_record and fill_job_info.
  job.devmode = devmode == nullptr ? std::string() : devmode->data;
  // The submit time is taken only when its stored size is exactly a SYSTEMTIME. Otherwise
  // job.submitted keeps what it had, which is zero for the fresh records every caller passes.
  if (const store::Value *submitted = root.find_value(kSubmittedValue);
      submitted != nullptr && submitted->data.size() == sizeof job.submitted)
    std::memcpy(&job.submitted, submitted->data.data(), sizeof job.submitted);
}

// The progress of an open job: pages and size, then their complements.
constexpr size_t kProgressBytes = 16;

// The port is the record path up to its last '/', and the progress file name is rebuilt from it.
// When there is no progress file, the record's own counts stay.
void take_progress(const std::string &record_file, JobRecord &job) {
  const std::string port = record_file.substr(0, record_file.rfind('/'));
  const int fd = ::open(job_progress_file(port, job.id).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  // A read that crosses a write fails the complement check and is tried once more. Example: pages
  // 3 and size 5000 are stored as {3, 5000, ~3, ~5000}. If both tries disagree, the record's
  // counts are kept.
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD counts[4] = {};
    // A short read, as from a file cut short, ends the loop without touching the counts.
    if (::pread(fd, counts, kProgressBytes, 0) != static_cast<ssize_t>(kProgressBytes)) break;
    if (counts[2] == static_cast<DWORD>(~counts[0]) && counts[3] == static_cast<DWORD>(~counts[1])) {
      job.pages = counts[0];
      job.size = counts[1];
      break;
    }
  }
  ::close(fd);
}

// Whether another open file holds the lock on `file` (its writer's or
// collector's); `exists` tells whether the file is there at all.
bool held_by_another(const std::string &file, bool *exists = nullptr) {
  // The file is opened anew, and flock locks belong to each open file description. So a lock this
  // same process holds through another descriptor also counts as held. A missing file is never
  // held.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (exists != nullptr) *exists = fd >= 0;
  // A successful try takes the lock, and the close just below releases it again.
  const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (fd >= 0) ::close(fd);
  return held;
}

bool writer_alive(DWORD process) {
  // Signal 0 only probes whether the process exists. EPERM means it exists under another user, so
  // it counts as alive. Process 0, which an ended record stores, is never alive.
  return process != 0 && (::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM);
}

// The texts of a job record that levels 1 and 2 share, at their offsets.
template <typename Info>
void fill_common(Packer &p, LPBYTE record, const JobRecord &job, DWORD position) {
  // The pointers come from p.text. pDocument is left unset when the job has no document. Status
  // goes through reported_status, so an open job whose writer is gone shows an error. PagesPrinted
  // is the page count only once the job is printed, otherwise 0.
  put(record, offsetof(Info, JobId), job.id);
  put(record, offsetof(Info, pPrinterName), p.text(job.printer));
  put(record, offsetof(Info, pUserName), p.text(job.user));
  if (job.has_document) put(record, offsetof(Info, pDocument), p.text(job.document));
  put(record, offsetof(Info, pDatatype), p.text(job.datatype));
  const DWORD status = reported_status(job);
  put(record, offsetof(Info, Status), status);
  put(record, offsetof(Info, Priority), DWORD{DEF_PRIORITY});
  put(record, offsetof(Info, Position), position);
  put(record, offsetof(Info, TotalPages), job.pages);
  put(record, offsetof(Info, PagesPrinted), (status & JOB_STATUS_PRINTED) != 0 ? job.pages : DWORD{0});
  put(record, offsetof(Info, Submitted), job.submitted);
}

}  // namespace

// On failure `host` is left unchanged and `error` is the one map_path set.
bool port_host_folder(const Key &printer_root, std::string &host, DWORD &error) {
  const std::u16string folder = port_folder(printer_root);
  PlatformPath path;
  HostPath resolved;
  if (!map_path(folder.c_str(), path, resolved, error)) return false;
  host = resolved.host;
  return true;
}

// The record and data files carry plain names, "00042.job" and "00042.prn". port_ids parses
// exactly these two forms.
std::string job_record_file(const std::string &port, DWORD id) { return numbered(port, id, "", kRecordExtension); }
std::string job_data_file(const std::string &port, DWORD id) { return numbered(port, id, "", ".prn"); }
// The '|' keeps it out of every listing of the platform API.
std::string job_spool_file(const std::string &port, DWORD id) { return numbered(port, id, "~|", ".spooling"); }
// The hidden files share the "~|" prefix. end_dead_jobs finds them by that prefix and by their
// extensions.
std::string job_progress_file(const std::string &port, DWORD id) { return numbered(port, id, "~|", ".progress"); }
std::string job_collector_file(const std::string &port, DWORD id) { return numbered(port, id, "~|", ".collector"); }

// All 16 bytes go in one pwrite at offset 0, and the write is retried after EINTR. A short write
// is reported as ENOSPC. take_progress accepts the counts only when each one matches its
// complement.
bool write_job_progress(int fd, DWORD pages, DWORD size, DWORD &error) {
  const DWORD counts[4] = {pages, size, static_cast<DWORD>(~pages), static_cast<DWORD>(~size)};
  static_assert(sizeof counts == kProgressBytes);
  for (;;) {
    const ssize_t n = ::pwrite(fd, counts, kProgressBytes, 0);
    if (n == static_cast<ssize_t>(kProgressBytes)) return true;
    if (n < 0 && errno == EINTR) continue;
    error = error_from_errno(n < 0 ? errno : ENOSPC, ERROR_WRITE_FAULT);
    return false;
  }
}

// Runs inside modify_hive on the shared ids store. It hands out the stored value, raised to at
// least 1, and stores the next one. For example, a stored 41 gives id 41 and stores 42.
bool next_job_id(DWORD &id, DWORD &error) {
  const std::string host = store::store_folder("spooler") + "/jobs.ids";
  const auto take = [&] {
    return store::modify_hive(
        host, nullptr,
        [&](Hive &hive, bool, HiveChange &change, DWORD &) {
          Key &root = *hive.find(u"");
          id = std::max<DWORD>(number_of(root, kNextJobId), 1);
          FILETIME now{};
          // 0xFFFFFFFF is followed by 1, not 0, so id 0 is never handed out.
          Hive::set_value(root, kNextJobId, REG_DWORD, dword_bytes(id + 1 == 0 ? 1 : id + 1), now);
          change = HiveChange::Write;
          return true;
        },
        error);
  };
  if (take()) return true;
  // Numbers damaged outside the spooler start again once set aside.
  if (!store::is_damaged(error)) return false;
  if (!set_aside_record(host, "job numbers", false)) {
    error = ERROR_CANTREAD;
    return false;
  }
  return take();
}

// lstat also counts a symbolic link under one of these names. Only the record, data and spool
// names are checked.
bool job_number_taken(const std::string &port, DWORD id) {
  struct stat st {};
  for (const std::string &file : {job_record_file(port, id), job_data_file(port, id), job_spool_file(port, id)})
    if (::lstat(file.c_str(), &st) == 0) return true;
  return false;
}

bool write_job_record(const std::string &file, const JobRecord &job, DWORD &error) {
  return store::modify_hive(
      file, nullptr,
      [&](Hive &hive, bool, HiveChange &change, DWORD &) {
        // The store starts empty on each write, so values this call does not set, such as an old
        // Document or DevMode, are not kept.
        hive = Hive();
        Key &root = *hive.find(u"");
        const FILETIME stamp{};
        for (const TextField &field : kTexts) Hive::set_value(root, field.value, REG_SZ, sz_bytes(job.*field.member), stamp);
        for (const NumberField &field : kNumbers)
          Hive::set_value(root, field.value, REG_DWORD, dword_bytes(job.*field.member), stamp);
        if (job.has_document) Hive::set_value(root, kDocumentValue, REG_SZ, sz_bytes(job.document), stamp);
        if (!job.devmode.empty()) Hive::set_value(root, kDevModeValue, REG_BINARY, job.devmode, stamp);
        // The raw SYSTEMTIME bytes are stored, matching the size check in record_from.
        Hive::set_value(root, kSubmittedValue, REG_BINARY,
                        std::string(reinterpret_cast<const char *>(&job.submitted), sizeof job.submitted), stamp);
        change = HiveChange::Write;
        return true;
      },
      error);
}

bool read_job_record(const std::string &file, std::u16string_view printer_id, JobRecord &job, bool &exists,
                     DWORD &error) {
  store::HivePtr hive;
  if (!store::load_hive(file, hive, exists, error)) return false;
  // A missing file is success with exists false, and `job` is left untouched.
  if (!exists) return true;
  job = JobRecord{};
  record_from(*hive->find(u""), job);
  // A record of another printer in a shared port is still read into `job`, but is reported as
  // absent.
  exists = job.printer_id == printer_id;
  if (exists && (job.status & JOB_STATUS_SPOOLING) != 0) take_progress(file, job);
  return true;
}

bool remove_job_record(const std::string &file, DWORD &error) {
  return store::modify_hive(
      file, nullptr,
      [](Hive &, bool, HiveChange &change, DWORD &) {
        // Remove has modify_hive take the record file away.
        change = HiveChange::Remove;
        return true;
      },
      error);
}

namespace {

// The ids of the job records in a port folder, in order; with `data`, the
// ids of its data files too. The names alone: no record is read.
void port_ids(const std::string &port, std::vector<DWORD> &records, std::vector<DWORD> *data = nullptr) {
  DIR *dir = ::opendir(port.c_str());
  if (dir == nullptr) return;  // no job was ever written there
  // Accepts 1 to 10 digits followed by the extension, with a value up to 0xFFFFFFFF. "00042.job"
  // gives 42. "4294967296.job" fails the range check, and the hidden "~|" names never match.
  const auto id_of = [](std::string_view name, std::string_view extension, DWORD &id) {
    if (name.size() <= extension.size() || !name.ends_with(extension)) return false;
    const std::string_view digits = name.substr(0, name.size() - extension.size());
    if (digits.size() > 10 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    const unsigned long long value = std::strtoull(std::string(digits).c_str(), nullptr, 10);
    id = static_cast<DWORD>(value);
    return value <= 0xFFFFFFFFull;
  };
  while (const dirent *entry = ::readdir(dir)) {
    DWORD id = 0;
    if (id_of(entry->d_name, kRecordExtension, id)) records.push_back(id);
    else if (data != nullptr && id_of(entry->d_name, ".prn", id)) data->push_back(id);
  }
  ::closedir(dir);
  // Ascending order gives list order, and find_job_record and remove_taken_jobs search these
  // vectors.
  std::sort(records.begin(), records.end());
  if (data != nullptr) std::sort(data->begin(), data->end());
}

// Whether job `id` was printed and its data is gone from the port; its
// record then goes (false when it could not be removed: it is then listed
// as it is).
bool remove_if_taken(const std::string &port, DWORD id, const JobRecord &job) {
  // Only an ended, printed job qualifies.
  if ((job.status & JOB_STATUS_PRINTED) == 0 || (job.status & JOB_STATUS_SPOOLING) != 0) return false;
  // Any access error other than ENOENT keeps the record. Only a data file known to be missing
  // counts as taken.
  if (::access(job_data_file(port, id).c_str(), F_OK) == 0 || errno != ENOENT) return false;
  DWORD error = 0;
  return remove_job_record(job_record_file(port, id), error);
}

}  // namespace

bool list_job_records(const std::string &port, std::u16string_view printer_id, std::vector<JobRecord> &out,
                      DWORD &error) {
  out.clear();
  std::vector<DWORD> ids;
  port_ids(port, ids);
  for (const DWORD id : ids) {
    JobRecord job;
    bool exists = false;
    // A single unreadable record fails the whole listing.
    if (!read_job_record(job_record_file(port, id), printer_id, job, exists, error)) return false;
    if (exists && !remove_if_taken(port, id, job)) out.push_back(std::move(job));
  }
  return true;
}

bool find_job_record(const std::string &port, std::u16string_view printer_id, DWORD id, JobRecord &job,
                     DWORD &position, bool &exists, DWORD &error) {
  exists = false;
  // Id 0 is never handed out, so it returns success with exists false. A read failure returns
  // false.
  if (id == 0 || !read_job_record(job_record_file(port, id), printer_id, job, exists, error)) return id == 0;
  if (!exists || remove_if_taken(port, id, job)) {
    exists = false;
    return true;
  }
  std::vector<DWORD> ids;
  port_ids(port, ids);
  // Counts every record in the port, of any printer. With ids {3, 7, 9}, id 7 has index 1 and
  // position 2.
  position = static_cast<DWORD>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin() + 1);
  return true;
}

void remove_taken_jobs(const std::string &port) {
  std::vector<DWORD> records, data;
  port_ids(port, records, &data);
  for (const DWORD id : records) {
    // A record with its data beside it, or an open job's, stays unread.
    if (std::binary_search(data.begin(), data.end(), id)) continue;
    if (::access(job_spool_file(port, id).c_str(), F_OK) == 0) continue;
    store::HivePtr hive;
    bool exists = false;
    DWORD error = 0;
    // Records are loaded without a printer filter, so every printer's records in the port are
    // checked. Files that fail to load are skipped.
    if (!store::load_hive(job_record_file(port, id), hive, exists, error) || !exists) continue;
    JobRecord job;
    record_from(*hive->find(u""), job);
    remove_if_taken(port, id, job);
  }
}


// The descriptor from create_temporary is what keeps the lock across the rename. RENAME_NOREPLACE
// fails with EEXIST when the name already exists, so only one maker wins. The other gets
// ERROR_ALREADY_EXISTS, and its temporary file is removed.
int create_locked_job_file(const std::string &file, DWORD &error) {
  std::string temporary;
  const int fd = create_temporary(file, temporary);
  if (fd < 0) {
    error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    return -1;
  }
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) return fd;
  error = errno == EEXIST ? static_cast<DWORD>(ERROR_ALREADY_EXISTS) : error_from_errno(errno, ERROR_PATH_NOT_FOUND);
  ::unlink(temporary.c_str());
  ::close(fd);
  return -1;
}

void end_dead_jobs(const std::string &port) {
  DIR *dir = ::opendir(port.c_str());
  if (dir == nullptr) return;
  std::vector<DWORD> ids;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    const size_t dot = name.rfind('.');
    if (!name.starts_with("~|") || dot == std::string_view::npos) continue;
    const std::string_view kind = name.substr(dot);
    if (kind != ".spooling" && kind != ".progress" && kind != ".collector") continue;
    // The digits lie between "~|" and the last dot: "~|00042.progress" gives 42. One job can leave
    // up to three such names, hence the dedup below.
    const std::string_view digits = name.substr(2, dot - 2);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    ids.push_back(static_cast<DWORD>(std::strtoul(std::string(digits).c_str(), nullptr, 10)));
  }
  ::closedir(dir);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (const DWORD id : ids) {
    const std::string spool = job_spool_file(port, id);
    const std::string collector = job_collector_file(port, id);
    // A spool file locked elsewhere means its writer lives. A collector file locked elsewhere
    // means its collector lives.
    if (held_by_another(spool)) continue;
    bool claimed = false;
    // `claimed` records that the collector file exists but nobody holds its lock.
    if (held_by_another(collector, &claimed)) continue;
    const std::string record_file = job_record_file(port, id);
    store::HivePtr hive;
    bool exists = false;
    DWORD error = 0;
    // When the record fails to load, everything is kept. When the record is missing, `open` stays
    // false, so only the hidden files go, plus the data if the job was claimed.
    if (!store::load_hive(record_file, hive, exists, error)) continue;
    JobRecord job;
    if (exists) record_from(*hive->find(u""), job);
    const bool open = exists && (job.status & JOB_STATUS_SPOOLING) != 0;
    // An open record whose process still exists is left alone, even if its spool file is unlocked
    // or gone.
    if (open && writer_alive(job.process)) continue;
    // A job its writer never ended is deleted, as its application would
    // have aborted it: its data, even one renamed into place just before
    // the end, never prints. So is one whose collector died before it took
    // the data: nobody else takes it.
    const bool dead = open || claimed;
    // If the record cannot be removed, its files are kept too, so a later start finds the job
    // again through them. The hidden files go last for the same reason.
    if (dead && !remove_job_record(record_file, error)) continue;
    if (dead) ::unlink(job_data_file(port, id).c_str());
    ::unlink(spool.c_str());
    ::unlink(job_progress_file(port, id).c_str());
    ::unlink(collector.c_str());
  }
}

DWORD reported_status(const JobRecord &job) {
  // Only the reported value changes. For example, SPOOLING with a vanished writer becomes SPOOLING
  // cleared plus ERROR, and the stored record is not rewritten.
  if ((job.status & JOB_STATUS_SPOOLING) != 0 && !writer_alive(job.process))
    return (job.status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_ERROR;
  return job.status;
}

void fill_job_info(Packer &p, DWORD level, size_t index, const JobRecord &job, DWORD position) {
  const size_t size = level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  // `record` is null unless the packer is writing. Then put writes nothing, while p.text and
  // p.bytes are still called in the same order in both passes. Any level other than 1 is filled as
  // level 2.
  LPBYTE record = p.writing() ? p.records() + index * size : nullptr;
  if (level == 1) return fill_common<JOB_INFO_1W>(p, record, job, position);
  fill_common<JOB_INFO_2W>(p, record, job, position);
  put(record, offsetof(JOB_INFO_2W, pNotifyName), p.text(job.user));
  // Optional pointers are set only for non-empty values, and are otherwise left as they are.
  if (!job.processor.empty()) put(record, offsetof(JOB_INFO_2W, pPrintProcessor), p.text(job.processor));
  if (!job.parameters.empty()) put(record, offsetof(JOB_INFO_2W, pParameters), p.text(job.parameters));
  if (!job.driver.empty()) put(record, offsetof(JOB_INFO_2W, pDriverName), p.text(job.driver));
  if (!job.devmode.empty()) put(record, offsetof(JOB_INFO_2W, pDevMode), p.bytes(job.devmode));
  put(record, offsetof(JOB_INFO_2W, Size), job.size);
  put(record, offsetof(JOB_INFO_2W, Time), job.time);
}

}  // namespace plat::spool
