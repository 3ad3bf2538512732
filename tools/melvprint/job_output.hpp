// The run's MELV file, written so that nothing a user owns is lost: the
// stream goes into a temporary beside the final name (created with O_EXCL,
// so never through a link or over a file), made before any page is
// rendered, and is renamed into place only once it is whole and checked. A
// failure removes the temporary and leaves an earlier file of the final name
// as it was; a final name that is the input or a folder is refused at once.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace melv::print {

// The write(2) the stream goes through (tests put a failing one in place).
using OutputWrite = ssize_t (*)(int fd, const void *bytes, size_t count);

class OutputFile {
 public:
  explicit OutputFile(OutputWrite write = nullptr);
  // Removes the temporary unless it was moved.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Creates the temporary for the final name `path`, refusing a path that
  // names `input` or a folder. False with the reason in `why`: the system's
  // text, or what is wrong with the path.
  bool create(const std::string &path, const std::string &input, std::string &why);
  // Puts the job's file, flushed to the disk, in the temporary's place:
  // moved there when both lie on one file system (the job's file is gone
  // then), else copied through the write call; false with the system's
  // error number. A write call of a test's always copies.
  bool fill_from(const std::string &job_file, int &error);
  const std::string &temporary() const { return temporary_; }
  // Renames the temporary to `name` (the final name, or where a rejected
  // stream is kept); false with the system's error number.
  bool move_to(const std::string &name, int &error);

 private:
  // Renames the job's file over the temporary, flushed and with the
  // temporary's permissions; false when that cannot be done.
  bool move_in(const std::string &job_file);

  OutputWrite write_;
  std::string temporary_;
  int fd_ = -1;
};

// The pictures' folder, made before any page is rendered; one this run made
// goes again when the run fails (it is still empty then).
class OutputFolder {
 public:
  ~OutputFolder();
  // False with the system's error number.
  bool create(const std::string &path, int &error);
  void keep() { made_.clear(); }

 private:
  std::string made_;
};

}  // namespace melv::print
