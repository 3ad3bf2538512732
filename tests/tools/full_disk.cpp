// A program run on a full file system (full_disk.hpp). A forked child makes
// the namespaces, mounts and fills the file system, runs the program and
// sends back what it found, field by field as "LENGTH:BYTES".
#include "full_disk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plat/testing.h"

// The process's environment, which run() copies into the spawned program's own, leaving out any
// inherited MELVPLAT_ROOT entry.
extern char **environ;

namespace melv::test {

namespace {

// The file fill() grows to use up the space; listing() leaves it out of what the program left.
constexpr char kFiller[] = ".filler";
// The tmpfs mount option: a 256 KiB file system, small enough to fill quickly.
constexpr char kSize[] = "size=256k";

// Frames a field as its length, a colon and its bytes: "abc" becomes "3:abc" and an empty field
// "0:", so empty fields and bytes that contain colons both survive.
void put_field(std::string &out, const std::string &field) { out += std::to_string(field.size()) + ":" + field; }

// Takes one field off the front of `in`: from "3:abc5:..." it yields "abc" and leaves "5:...". It
// returns false when there is no colon or fewer bytes remain than the length claims.
bool take_field(std::string_view &in, std::string &field) {
  const std::size_t colon = in.find(':');
  if (colon == std::string_view::npos) return false;
  const std::size_t length = std::stoul(std::string(in.substr(0, colon)));
  if (in.size() - colon - 1 < length) return false;
  field = in.substr(colon + 1, length);
  in.remove_prefix(colon + 1 + length);
  return true;
}

// Loops over partial writes and retries after EINTR; an error or a write of zero bytes gives
// false.
bool write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Reads to end of file, retrying after EINTR; on any other error it stops and returns what it
// already has.
std::string read_whole(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Writes into a file that already exists (no O_CREAT), as the /proc files of a user namespace do.
bool write_text(const char *path, const std::string &text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  const bool done = fd >= 0 && write_whole(fd, text);
  if (fd >= 0) ::close(fd);
  return done;
}

// A mount namespace of the child's own, in a user namespace of its own when
// the test has no right to mount; empty when made, else why not.
std::string own_mounts() {
  // Read before the unshare: once in a new user namespace with no maps written, these calls report
  // the overflow id instead.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  // A plain mount namespace needs the right to mount; only when it is refused does the process
  // also make a user namespace.
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("no namespace: ") + std::strerror(errno);
    // An unprivileged process must deny setgroups before it may write gid_map; each map makes id 0
    // inside stand for the test's own single id.
    if (!write_text("/proc/self/setgroups", "deny") ||
        !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return "the user namespace cannot be mapped";
  }
  // Without this, the tmpfs mounted later could propagate back to the parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts cannot be made private: ") + std::strerror(errno);
  return {};
}

// Fills the file system of `folder` until `room` bytes are left.
bool fill(const std::string &folder, std::size_t room) {
  // O_EXCL keeps the filler from replacing one of the earlier files.
  const int fd = ::open((folder + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string chunk(4096, 'f');
  off_t filled = 0;
  // Writes until a write fails; errno is then checked, and only ENOSPC counts as full.
  for (ssize_t put; (put = ::write(fd, chunk.data(), chunk.size())) > 0;) filled += put;
  const bool full = errno == ENOSPC;
  const auto page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
  // Rounds room up to whole pages: with 4096-byte pages, room 100 gives 4096 and room 4097 gives
  // 8192. The filler is then truncated by that much, or to zero if it is smaller.
  const off_t freed = (static_cast<off_t>(room) + page - 1) / page * page;
  const bool done = full && ::ftruncate(fd, filled > freed ? filled - freed : 0) == 0;
  ::close(fd);
  return done;
}

// Runs the program with its error stream into memory; its exit code.
int run(const std::string &program, std::vector<std::string> args, std::string &err) {
  // Holds the program's error stream; its offset is moved back to 0 before it is read.
  const int captured = ::memfd_create("err", MFD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output goes to /dev/null. The dup2 onto descriptor 2 gives a copy without
  // close-on-exec, so the memfd's MFD_CLOEXEC does not keep it from the program.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, captured, 2);
  // The test's root goes first, and inherited MELVPLAT_ROOT entries are skipped, so the program
  // sees exactly one.
  std::vector<std::string> env_text = {std::string("MELVPLAT_ROOT=") + PlatTestRoot()};
  for (char **e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "MELVPLAT_ROOT=", 14) != 0) env_text.emplace_back(*e);
  args.insert(args.begin(), program);
  std::vector<char *> argv, envp;
  for (std::string &a : args) argv.push_back(a.data());
  for (std::string &e : env_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn takes `program` as a path and does not search PATH.
  const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  while (spawned && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::lseek(captured, 0, SEEK_SET);
  err = read_whole(captured);
  ::close(captured);
  // -1 when the spawn failed or the program did not exit normally, for example on a signal.
  return spawned && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder's entries as fields: name, then bytes or "-> TARGET".
std::string listing(const std::string &folder) {
  std::string out;
  DIR *dir = ::opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == kFiller) continue;
    const std::string path = folder + "/" + name;
    struct stat status {};
    std::string bytes;
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      // readlink writes no terminating null, so only the n bytes it returned are used.
      bytes = "-> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      bytes = read_whole(fd);
      ::close(fd);
    }
    put_field(out, name);
    put_field(out, bytes);
  }
  ::closedir(dir);
  return out;
}

// What the child does: all of it, as the fields it sends.
std::string child_run(const std::string &folder, const std::map<std::string, std::string> &earlier, std::size_t room,
                      const std::string &program, const std::vector<std::string> &args) {
  std::string out;
  struct stat made {};
  // The folder's mode is read before the mount hides it, so chmod can give that mode to the new
  // file system.
  std::string why = ::stat(folder.c_str(), &made) == 0 ? own_mounts() : std::string("no folder ") + folder;
  if (why.empty() && ::mount("melvtest", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kSize) != 0)
    why = std::string("no tmpfs: ") + std::strerror(errno);
  // The file system takes the folder's mode (a port folder's owner-only one).
  if (why.empty() && ::chmod(folder.c_str(), made.st_mode & 07777) != 0)
    why = std::string("the file system's mode cannot be set: ") + std::strerror(errno);
  // First field: why no file system was mounted, empty when one was; the parent reports a nonempty
  // one as skipped.
  put_field(out, why);
  if (!why.empty()) return out;
  // The earlier files are written before the filler, so they take their room first.
  for (const auto &[name, bytes] : earlier) {
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || !write_whole(fd, bytes)) why = "cannot put " + name + " there";
    if (fd >= 0) ::close(fd);
  }
  if (why.empty() && !fill(folder, room)) why = "the file system cannot be filled";
  put_field(out, why);
  if (!why.empty()) return out;
  std::string err;
  // After the two reasons come the exit code, the error stream, and then the name and bytes pairs
  // of the listing.
  put_field(out, std::to_string(run(program, args, err)));
  put_field(out, err);
  return out + listing(folder);
}

}  // namespace

FullDiskRun run_on_full_disk(const std::string &folder, const std::map<std::string, std::string> &earlier,
                             std::size_t room, const std::string &program, std::vector<std::string> args) {
  FullDiskRun result;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    result.failed = "no pipe";
    return result;
  }
  const pid_t child = ::fork();
  // The child does all the mounting, so the namespaces and the tmpfs end when it exits. _exit
  // skips the exit handlers of the forked copy of the test program.
  if (child == 0) {
    ::close(report[0]);
    const bool sent = write_whole(report[1], child_run(folder, earlier, room, program, args));
    ::_exit(sent ? 0 : 1);
  }
  ::close(report[1]);
  // The pipe is drained before waitpid, so a child with a large report never blocks on a full
  // pipe; a failed fork leaves it empty, which is then reported as "the child sent nothing".
  const std::string sent = child > 0 ? read_whole(report[0]) : std::string();
  ::close(report[0]);
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::string_view in = sent;
  std::string code;
  if (!take_field(in, result.skipped)) {
    result.failed = "the child sent nothing";
    return result;
  }
  if (!result.skipped.empty()) return result;
  if (!take_field(in, result.failed) || !result.failed.empty()) return result;
  if (!take_field(in, code) || !take_field(in, result.err)) {
    result.failed = "the child's report is cut";
    return result;
  }
  result.code = std::stoi(code);
  // Takes name and bytes pairs until the fields run out.
  for (std::string name, bytes; take_field(in, name) && take_field(in, bytes);) result.files[name] = bytes;
  return result;
}

}  // namespace melv::test
