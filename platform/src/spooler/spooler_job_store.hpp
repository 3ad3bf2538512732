// Job records of the stand-in spooler: where a printer's jobs live (its
// port folder), the record of a job as a store file beside its data, the
// spooler-wide job ids, and the JOB_INFO records made from a record.
#pragma once

#include <string>
#include <vector>

#include "plat/spooler.h"
#include "spooler_pack.hpp"
#include "stores/store_file.hpp"

namespace plat::spool {

// A job as its record file keeps it.
struct JobRecord {
  DWORD id = 0;
  std::u16string printer_id;  // the printer's store id: tells its jobs from another's in a shared port
  std::u16string printer, user, document, datatype, processor, parameters, driver;
  bool has_document = false;
  std::string devmode;  // empty for none
  DWORD status = JOB_STATUS_SPOOLING;
  DWORD pages = 0;
  DWORD size = 0;     // bytes written, saturating at 0xFFFFFFFF
  DWORD time = 0;     // milliseconds from start to end, once ended
  DWORD process = 0;  // the writer's process id while open
  SYSTEMTIME submitted{};
};

// The host folder of a printer's port folder (not created); false with the
// path functions' error.
bool port_host_folder(const store::Key &printer_root, std::string &host, DWORD &error);

// Files of job `id` in a port folder: its record, its data under the final
// name, the hidden file the data is written to while the job is open, and
// the hidden file of its progress (job_progress) while it is open.
std::string job_record_file(const std::string &port, DWORD id);
std::string job_data_file(const std::string &port, DWORD id);
std::string job_spool_file(const std::string &port, DWORD id);
std::string job_progress_file(const std::string &port, DWORD id);
// The hidden file a process that collects the job's data (PlatSpoolerCollectJob)
// holds locked while it lives.
std::string job_collector_file(const std::string &port, DWORD id);

// The pages and bytes of an open job at its last page end. Rewriting the
// whole record (a new file renamed over it, flushed) at every page end cost
// more than many a page: the record is written when the job opens and when
// it ends, and in between the two counts are written in place, 16 bytes
// at offset 0 of the progress file, each next to its complement. A reader
// takes them only when both pairs agree, so a read that crosses a write or
// a file cut short by a crash leaves the record's own counts; a crash can
// lose only the counts, never the record.
bool write_job_progress(int fd, DWORD pages, DWORD size, DWORD &error);

// The next job id of the spooler (from 1, shared by every process). Its
// store damaged outside the spooler is set aside and named, and the ids
// start again from 1.
bool next_job_id(DWORD &id, DWORD &error);
// Whether a job of the port folder holds id `id` (its record, data or
// spooled data is there): a count that started again passes over it.
bool job_number_taken(const std::string &port, DWORD id);

bool write_job_record(const std::string &file, const JobRecord &job, DWORD &error);
// A record of a job of `printer_id`, with its progress while it is open;
// exists is false for none (or another printer's).
bool read_job_record(const std::string &file, std::u16string_view printer_id, JobRecord &job, bool &exists,
                     DWORD &error);
bool remove_job_record(const std::string &file, DWORD &error);
// The records of a printer's jobs in a port folder, in id order.
// A printed job whose data is gone (the printer took it) has left the
// queue: its record is removed rather than listed.
bool list_job_records(const std::string &port, std::u16string_view printer_id, std::vector<JobRecord> &out,
                      DWORD &error);
// One job of a printer by its id, from its own record; exists is false for
// none (or a printed job whose data is gone, whose record then goes).
// `position` is its place in the port's queue: one more than the records
// of jobs before it in the port folder.
bool find_job_record(const std::string &port, std::u16string_view printer_id, DWORD id, JobRecord &job,
                     DWORD &position, bool &exists, DWORD &error);
// Removes the records of printed jobs whose data is gone, as a spooler
// drops a job once it is printed: a port that prints for years keeps
// records of the jobs still there only.
void remove_taken_jobs(const std::string &port);

// Ends the jobs in a port folder whose writer or collector died (killed
// half-way), as a spooler does when it starts: a job still open, or one a
// process was to collect, is deleted (its record, its spooled data and
// progress, its data file, its collector's file), and what an ended job
// left of its spooled files goes.
// A job is its writer's while the writer holds the lock on its spooled
// data (create_locked_job_file), or while its record names a process still
// there; it is its collector's while the collector holds the lock on the
// job's collector file.
void end_dead_jobs(const std::string &port);
// Makes a job's file whose lock tells a live job from a dead one (its
// spooled data, its collector's file): made and locked under a temporary
// name, then renamed to its own, so no start of another process finds it
// unlocked while its maker lives. The descriptor, open for writing and
// holding the lock; -1 with the error.
int create_locked_job_file(const std::string &file, DWORD &error);

// The status a caller sees: an open job whose writer is gone is in error.
DWORD reported_status(const JobRecord &job);

// Fills record `index` of a JOB_INFO_1W or JOB_INFO_2W block.
void fill_job_info(Packer &p, DWORD level, size_t index, const JobRecord &job, DWORD position);

}  // namespace plat::spool
