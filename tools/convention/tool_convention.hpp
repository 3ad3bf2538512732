// The convention every command-line tool of the project follows, the way
// the lp family of printing tools shares one:
//
// - arguments through getopt_long: `-h`/`--help` prints the usage to the
//   standard output and exits 0; `--version` prints the driver's version
//   text; a long option takes its value as `--opt=value` or `--opt value`;
//   `--` ends the options; `-` names the standard input where a file is read;
// - exit codes, the same in every tool: 0 done, 1 the input has faults the
//   tool reports, 2 usage error, 3 an input that cannot be read (a file, or
//   a printer that is not there or cannot be opened) or an output that
//   cannot be written, the standard output among them (run_main); a finer
//   fault code a tool keeps lies above 3;
// - messages on the error stream as `tool: file:line: what`, with the
//   system's reason where a system call failed, and bytes that came from
//   the input shown escaped, so no input can drive the terminal.
//
// A new tool describes itself in a `Tool`, lists its options in a table of
// `OptionRow`, has its main() call `run_main` and calls `parse_arguments`
// first thing.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace melv::tool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFaults = 1;     // the input has faults the tool reports
inline constexpr int kExitUsage = 2;      // bad arguments
inline constexpr int kExitFileError = 3;  // an input cannot be read (a file, a printer) or an output written

// The name a tool reports under and its usage text (which ends with a line
// break and begins with "usage: ").
struct Tool {
  const char *name;
  const char *usage;
};

// One option of a tool's table. `-h`/`--help` and `--version` are every
// tool's and need no row.
struct OptionRow {
  const char *name;  // the long name without "--"
  char short_name;   // 0 for none
  bool takes_value;
};

// What the arguments said, options in the order given.
struct Arguments {
  struct Given {
    std::string name;  // the long name
    std::string value;
  };
  std::vector<Given> options;
  std::vector<std::string> operands;

  bool has(std::string_view name) const;
  // The last value given for `name`, or null.
  const std::string *value(std::string_view name) const;
};

// How far parse_arguments goes.
enum class Operands {
  anywhere,       // options and operands mix (GNU order)
  stop_at_first,  // options end at the first operand (a command word)
};

// Parses `args` (without the program's name). Returns nothing when the tool
// should go on with `parsed`; otherwise the exit code the tool returns at
// once: 0 after printing the usage or version text, 2 after a usage error
// was reported (with a hint to --help). It first opens the standard
// descriptors (open_standard_descriptors), as it is every tool's first step.
std::optional<int> parse_arguments(const Tool &tool, std::span<const OptionRow> options,
                                   const std::vector<std::string> &args, Arguments &parsed, std::ostream &out,
                                   std::ostream &err, Operands order = Operands::anywhere);

// The same for a program's main(): argv without its first entry, the usage
// and version on std::cout, errors on std::cerr.
std::optional<int> parse_main_arguments(const Tool &tool, std::span<const OptionRow> options, int argc,
                                        char **argv, Arguments &parsed);

// A tool's work: main()'s arguments in, the exit code out.
using MainBody = int (*)(int argc, char **argv);

// Every tool's main() is this one call, `name` the name its messages go
// under:
//   int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
// It opens the standard descriptors, runs `body` with std::cout writing to
// descriptor 1 through a buffer that keeps the reason of a failed write, and
// then makes sure all it wrote reached the standard output: flushed (what
// went through C's stdio too) and the descriptor closed. Where it did not
// (a full device or disk, an output given closed), it says so once,
// "tool: (standard output): cannot write: <reason>", and returns
// kExitFileError whatever `body` returned; else `body`'s code. Nothing
// written, nothing to fail; a standard error that cannot be written changes
// no exit code. Memory that runs out in `body` (std::bad_alloc, caught here
// or reaching no catch) ends the tool with "tool: memory ran out" and
// kExitFileError: a body leaves nothing unfinished behind it by the
// destructors its frames run on their way out.
int run_main(const char *name, int argc, char **argv, MainBody body);

// Lets go of the room run_main keeps for the end of a run (a couple of
// mebibytes, untouched until then): what removes a run's temporaries
// calls it first, so that they go even where memory ran out, as the frames
// unwind to run_main.
void let_go_of_ending_room();

// Makes sure descriptors 0, 1 and 2 are open, so that no file a tool opens
// takes the number of one its parent left closed and is read as its input or
// written by its messages. A closed one is opened on /dev/null the other way
// round (the input for writing, the outputs for reading), so a read of a
// closed input or a write to a closed output fails as before, with EBADF:
// `-` given a closed input cannot be read.
void open_standard_descriptors();

// Reports a usage error ("tool: what", then the hint); returns kExitUsage.
int usage_error(const Tool &tool, std::ostream &err, std::string_view what);

// The version line `--version` prints.
std::string version_text(const Tool &tool);

// Input bytes as text a terminal shows safely: control bytes, DEL, C1
// controls and bytes that are no part of valid UTF-8 become \xHH; other
// UTF-8 text stays as it is.
std::string escaped(std::string_view bytes);

// A value from the input as a message repeats it: whole up to `keep`
// bytes, else its first bytes (never half a UTF-8 character) and how long
// it is, "AAAA... (10240 bytes)", so a refused 10 KB value does not fill
// the terminal. Not escaped.
inline constexpr std::size_t kValueShown = 80;
std::string shortened(std::string_view value, std::size_t keep = kValueShown);

// The name a file is reported under: "(standard input)" for "-", else the
// path, escaped.
std::string display_name(std::string_view path);

// The name an output is reported under: "(standard output)" for "-", else
// the path, escaped.
std::string display_output_name(std::string_view path);

// Reports "tool: file: cannot <action>: <strerror(error)>"; returns
// kExitFileError.
int file_error(const Tool &tool, std::ostream &err, std::string_view path, std::string_view action, int error);
// The same for an output: "tool: file: cannot write: <reason>", "-" named
// as the standard output.
int output_error(const Tool &tool, std::ostream &err, std::string_view path, int error);

// The most bytes a tool reads whole from one input unless it names a limit
// of its own: as much as the platform layer reads whole of a file.
inline constexpr std::uint64_t kLargestInput = std::uint64_t{64} << 20;

// What a named input may be.
enum class InputKind {
  // Any file but a folder: a pipe or device is read to its end (past the
  // limit, never).
  any,
  // A regular file only, for a reader that needs the whole file: a FIFO,
  // device or socket is refused at once (ESPIPE), never waited on. The
  // standard input is read as it comes either way.
  regular_file,
};

// Reads a whole file into `bytes`, at most `largest` bytes; false with the
// system's error number in `error`: EISDIR for a folder, EFBIG for a file
// past the limit (refused before reading when its size says so), ESPIPE
// for what `kind` refuses. For helpers that report a file among other
// problems rather than on their own.
bool read_file(const std::string &path, std::string &bytes, int &error, std::uint64_t largest = kLargestInput,
               InputKind kind = InputKind::any);
// Reads what is left of an open descriptor into `bytes` as read_file
// does (EFBIG past `largest`, the system's error number for a failed read;
// nothing kept then).
bool read_descriptor(int fd, std::string &bytes, int &error, std::uint64_t largest = kLargestInput);

// Reports an input that cannot be read as file_error does, the limit named
// when the input passed `largest` (EFBIG) and the kind when it was refused
// for it (ESPIPE); returns kExitFileError.
int input_error(const Tool &tool, std::ostream &err, std::string_view path, int error, std::uint64_t largest);

// The lines of a text file's bytes that carry data, numbered from 1: a
// trailing '\r' dropped, empty lines and lines that begin with `comment`
// left out.
std::vector<std::pair<int, std::string>> data_lines(std::string_view text, char comment);

// Reads a whole file, or `standard_input` for "-", at most `largest`
// bytes. A folder, a missing or unreadable file, an input past the limit or
// one `kind` refuses is reported through input_error and yields nothing;
// nothing of it is kept.
std::optional<std::string> read_input(const Tool &tool, std::ostream &err, const std::string &path,
                                      std::istream &standard_input, std::uint64_t largest = kLargestInput,
                                      InputKind kind = InputKind::any);

// What read_line found.
enum class LineRead {
  line,      // a line, its end ('\n', or "\r\n") dropped; the input's last line may lack it
  none,      // the input ended before its first byte
  too_long,  // more than the limit before the line's end: nothing of it is kept
  failed,    // a read error (the system's error number given)
};

// Reads one line of at most `largest` bytes from the descriptor `fd` (the
// standard input: 0), a byte at a time, so that nothing past the line's end
// is taken and nothing past the limit is read. Any other outcome than
// LineRead::line leaves `line` empty, its bytes wiped (a secret read and
// refused stays nowhere in memory).
LineRead read_line(int fd, std::string &line, std::size_t largest, int &error);

// The write(2) call write_output makes; a test hands it one that fails.
using WriteCall = ssize_t (*)(int fd, const void *bytes, std::size_t count);

// The mark of what the tools make beside an output until it is whole (a
// temporary file or folder): the sticky bit, which nothing else sets on a
// file of a user's and which a temporary carries from the moment it is
// made. remove_stale_temporaries removes nothing without it.
inline constexpr mode_t kTemporaryMark = S_ISVTX;

// Writes a file whole, replacing it. The bytes go to a temporary beside
// `path` (a fresh name made with O_EXCL, never opened through a link, that
// carries this process's id, the tools' mark and is locked while it is
// written), which is synced and renamed over `path` only when every byte is
// in: a failure (a full disk, a folder that cannot be written) removes the
// temporary and leaves any earlier file of that name as it was. Links at
// `path` are followed as the system's tools follow them: a link to a file
// replaces that file (the temporary beside it, the link kept), a link to
// nothing or to a folder is refused (ENOENT, EISDIR), and so is someone
// else's link in a shared sticky folder (EACCES). A device, FIFO or socket
// there (/dev/null), and the process's own descriptors ("/dev/stdout",
// "/dev/stderr", "/dev/fd/N", and any link into /proc's descriptor folder
// of this process), are written into, as they hold nothing a cut could
// spoil. A failure is reported through file_error (naming the file and the
// system's reason) and yields false.
bool write_output(const Tool &tool, std::ostream &err, const std::string &path, std::string_view bytes,
                  WriteCall write = nullptr);

// write_output for callers that report on their own: the system's error
// number, 0 when the file was written.
int write_whole_file(const std::string &path, std::string_view bytes, WriteCall write = nullptr);

// An output a tool fills from a file it made elsewhere (melvprint: the
// job's file in the printer's port folder), looks at, and only then puts
// under its name, its links followed as write_whole_file follows them: a
// regular file or nothing at the name (or at the file a link names) is
// replaced whole by a temporary beside it; a device or FIFO, one of the
// process's descriptors and "-" (the standard output) are written into once
// the bytes are final, never replaced.
class OutputFile {
 public:
  explicit OutputFile(WriteCall write = nullptr);
  // A temporary not placed goes.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Prepares the output at `path` before the work that fills it: makes the
  // temporary (first removing what killed runs left in its folder), or
  // opens what is written into (a FIFO waits for its reader here); the
  // error number, 0 done (EISDIR for a folder).
  int open(const std::string &path);
  // Whether the output is written into rather than replaced.
  bool written_into() const { return into_ >= 0; }
  // The process's own descriptor the output is written into (1: the
  // standard output), or -1.
  int descriptor() const { return descriptor_; }
  // The name the finished file takes: the path given, or the file a link
  // there names.
  const std::string &file_name() const { return path_; }
  // Takes the finished bytes of `file`: renamed over the temporary where
  // both lie on one file system (the file is gone then), else copied
  // through the write call (a write call of a test's always copies). An
  // output written into takes them at place(); `file` stays until then.
  // The error number.
  int fill_from(const std::string &file);
  // The file that holds the finished bytes.
  const std::string &bytes_file() const { return into_ >= 0 ? source_ : temporary_; }
  // Puts them under the output's name: the temporary renamed in (the folder
  // synced), or the bytes written into the device; the error number.
  int place();
  // Renames the temporary to `name` instead (a result kept beside for a
  // look); EINVAL for an output written into, which keeps nothing.
  int place_as(const std::string &name);

 private:
  WriteCall write_;
  std::string path_, temporary_, source_;
  int fd_ = -1;    // the temporary's, holding its lock
  int into_ = -1;  // what is written into
  int descriptor_ = -1;
  bool own_into_ = false;
};

// Removes what killed runs left in `folder`: the temporaries of outputs
// (files and folders of the names OutputFile and write_whole_file make)
// that carry the tools' mark, whose process is gone and whose lock nobody
// holds, and only the user's own; with a temporary folder, the folder its
// run made under the final name when that is still empty and marked (one
// claimed at the start, see melvprint's pictures). A name alone proves
// nothing: a user's file or folder of such a name without the mark stays.
// Quietly: a folder that cannot be read has none.
void remove_stale_temporaries(const std::string &folder);

// Removes a folder the tools made (a temporary folder of pictures, marked)
// with what they put in it: pages' pictures "page-N.png" and marked
// temporaries, regular files of the user's. It never enters a folder within
// it nor removes anything else, and the folder stays when more is in it:
// true when it is gone.
bool remove_tools_folder(const std::string &path);

// The temporary's name for an output at `path`, beside it:
// ".NAME.PID-XXXXXXXX.part" (what remove_stale_temporaries looks for),
// NAME the first kTemporaryNameKept bytes of the output's file name (the
// temporary's name stays within the 255 bytes a name may have).
std::string temporary_beside(const std::string &path);
inline constexpr std::size_t kTemporaryNameKept = 200;

// The process id in a file name that temporary_beside could have made, 0
// for any other name; `final` takes its NAME.
long temporary_owner(std::string_view name, std::string_view *final = nullptr);

// Makes a new temporary beside `path` as write_whole_file makes its own (a
// fresh name from temporary_beside, O_EXCL, never through a link, the
// tools' mark from its first moment, locked for as long as the descriptor
// stays open), for a caller that fills it and puts it in place itself: its
// descriptor, -1 with errno.
int create_temporary_beside(const std::string &path, std::string &temporary);

// Whether process `pid` is still there (one of another user counts).
bool process_alive(long pid);

// Makes a folder and its missing parents, each the owner's alone (0700,
// whatever the umask): for what a tool makes where the platform keeps a
// machine. The error number, 0 done (ENOTDIR when a file is in the way).
int make_owner_folders(const std::string &path);
// Writes a file the owner's alone (0600); the error number.
int write_owner_file(const std::string &path, std::string_view bytes);
// Whether users other than the owner may write into a folder (its group's
// or others' write bits).
bool others_can_write(const std::string &path);

// The words every tool reports the faults they share in, so that one fault
// reads the same whatever tool met it:
//   "PRINTER: no such printer"
//   "PRINTER: not a printer of this driver"
//   "ROOT: the state root is not a folder"
// (names escaped). A tool adds its own detail after them in parentheses.
std::string no_such_printer(std::string_view printer);
std::string not_this_drivers_printer(std::string_view printer);
std::string root_not_a_folder(std::string_view root);
// "PRINTER: the spooler's record of this printer is damaged (set aside; add
// the printer again)", or "... is damaged and cannot be set aside" for one
// that stays in the name's place (`set_aside` false).
std::string damaged_printer_record(std::string_view printer, bool set_aside = true);
// "PRINTER: the spooler's record of its driver is damaged (set aside;
// REPAIR)", "... and cannot be set aside" (`set_aside` false), or "PRINTER:
// its driver is not installed; REPAIR" (`missing`), REPAIR the add that
// installs the driver again.
std::string unreadable_driver_record(std::string_view printer, bool missing, bool set_aside, std::string_view repair);

}  // namespace melv::tool
