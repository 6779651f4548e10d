// POSIX: the program is spawned with its standard streams on temporary files, or
// on a pipe that this process holds open.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "program_run.hpp"

namespace price::testing {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File temporary_file() {
  File file(std::tmpfile());
  if (!file) {
    throw std::runtime_error("cannot create a temporary file");
  }
  return file;
}

std::string contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    text.append(chunk, n);
  }
  return text;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      throw std::runtime_error("cannot write the program's input");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void write_all(int fd, const std::vector<InputPiece>& input) {
  write_in_blocks(input, [&](std::string_view block) { write_all(fd, block); });
}

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  void dup2(int fd, int target) { posix_spawn_file_actions_adddup2(&actions_, fd, target); }
  void open(int target, const char* path, int flags = O_WRONLY) {
    posix_spawn_file_actions_addopen(&actions_, target, path, flags, 0);
  }
  void close(int fd) { posix_spawn_file_actions_addclose(&actions_, fd); }
  [[nodiscard]] const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// The program starts with every signal at its default action, as from a shell,
// whatever this process inherited (a parent that ignores SIGPIPE, say).
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  [[nodiscard]] const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

// Waits for the child; with a deadline, kills it once the deadline has passed.
bool wait_for(pid_t pid, bool with_deadline, int& status, rusage& usage) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const pid_t done = ::wait4(pid, &status, with_deadline ? WNOHANG : 0, &usage);
    if (done == pid) {
      return true;
    }
    if (done < 0 && errno != EINTR) {
      throw std::runtime_error("cannot wait for the program");
    }
    if (with_deadline && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until the file holds at least `bytes` bytes; false after a few seconds.
bool wait_for_output(int fd, std::size_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && static_cast<std::size_t>(status.st_size) >= bytes) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<InputPiece>& input,
                       const RunOptions& options) {
  const File output = temporary_file();
  const File error = temporary_file();
  File input_file;
  int input_pipe[2] = {-1, -1};

  FileActions actions;
  if (!options.input_path.empty()) {
    actions.open(STDIN_FILENO, options.input_path.c_str(), O_RDONLY);
  } else if (options.input_end == InputEnd::closed) {
    input_file = temporary_file();
    write_all(fileno(input_file.get()), input);
    ::lseek(fileno(input_file.get()), 0, SEEK_SET);
    actions.dup2(fileno(input_file.get()), STDIN_FILENO);
  } else {
    if (::pipe2(input_pipe, O_CLOEXEC) != 0) {
      throw std::runtime_error("cannot create a pipe");
    }
    actions.dup2(input_pipe[0], STDIN_FILENO);
  }
  int output_pipe[2] = {-1, -1};
  switch (options.output) {
    case Output::captured:
      actions.dup2(fileno(output.get()), STDOUT_FILENO);
      break;
    case Output::full_device:
      actions.open(STDOUT_FILENO, "/dev/full");
      break;
    case Output::closed_pipe:
      if (::pipe2(output_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create a pipe");
      }
      ::close(output_pipe[0]);
      actions.dup2(output_pipe[1], STDOUT_FILENO);
      break;
  }
  actions.dup2(fileno(error.get()), STDERR_FILENO);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  const SpawnAttributes attributes;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  for (const int fd : {input_pipe[0], output_pipe[1]}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  if (spawned != 0) {
    if (input_pipe[1] >= 0) {
      ::close(input_pipe[1]);
    }
    throw std::runtime_error("cannot start " + program);
  }

  ProgramRun run;
  int status = 0;
  rusage usage{};
  if (options.input_end == InputEnd::kept_open) {
    write_all(input_pipe[1], input);
    run.finished = wait_for(pid, true, status, usage);
    ::close(input_pipe[1]);
  } else if (options.input_end == InputEnd::open_until_output) {
    write_all(input_pipe[1], input);
    const bool replied = wait_for_output(fileno(output.get()), options.output_bytes);
    ::close(input_pipe[1]);
    run.finished = wait_for(pid, true, status, usage) && replied;
  } else {
    run.finished = wait_for(pid, false, status, usage);
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.standard_output = contents(output.get());
  run.standard_error = contents(error.get());
  run.peak_memory_kib = usage.ru_maxrss;  // KiB on Linux
  return run;
}

}  // namespace price::testing
