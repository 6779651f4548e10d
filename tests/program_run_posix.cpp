// POSIX: the program is started with its standard streams on temporary files,
// on pipes that this process writes and reads, or on a loopback connection.
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "program_run.hpp"

namespace price::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How long output is awaited while the input is kept open, and how long the
// program may take to exit once its input is written and kept open.
constexpr auto kOpenInputWait = std::chrono::seconds(10);
// How long the program may take to exit once a pipe's input has ended.
constexpr auto kEndedInputWait = std::chrono::seconds(60);

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  [[nodiscard]] int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Descriptor read;
  Descriptor write;
};

Pipe make_pipe() {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  return {Descriptor(fds[0]), Descriptor(fds[1])};
}

void set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make a pipe non-blocking");
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A temporary file that only the program's standard streams carry into it.
File temporary_file() {
  File file(std::tmpfile());
  if (!file || ::fcntl(fileno(file.get()), F_SETFD, FD_CLOEXEC) != 0) {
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

// Writes every byte; false once the reader has gone (or the write failed).
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// This process's own standard descriptors stay open (a test run with none
// would otherwise hand out 0, 1 or 2 for its files and pipes), and a pipe whose
// reader has exited fails a write rather than killing this process.
// The largest file a test writes: the largest input or output of any test is
// a few tens of MiB.
constexpr rlim_t kMostFileBytes = rlim_t{256} << 20;

void prepare_this_process() {
  static const bool prepared = [] {
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
        static_cast<void>(::open("/dev/null", O_RDWR));
      }
    }
    std::signal(SIGPIPE, SIG_IGN);
    // No file that this process or a program it runs writes grows beyond
    // kMostFileBytes: a faulty build fails its test and fills no disk. A
    // write beyond it fails (SIGXFSZ ignored), as under `ulimit -f`.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    if (::getrlimit(RLIMIT_FSIZE, &size) == 0 &&
        (size.rlim_cur == RLIM_INFINITY || size.rlim_cur > kMostFileBytes)) {
      size.rlim_cur = kMostFileBytes;
      static_cast<void>(::setrlimit(RLIMIT_FSIZE, &size));
    }
    return true;
  }();
  static_cast<void>(prepared);
}

// What happens to the program's descriptors before it starts.
struct DescriptorAction {
  enum class Kind { dup, open, close } kind;
  int fd;      // with Kind::dup: the descriptor given
  int target;  // the program's descriptor
  std::string path;
  int flags;
};

class FileActions {
 public:
  explicit FileActions(const std::vector<DescriptorAction>& actions) {
    posix_spawn_file_actions_init(&actions_);
    for (const DescriptorAction& action : actions) {
      switch (action.kind) {
        case DescriptorAction::Kind::dup:
          posix_spawn_file_actions_adddup2(&actions_, action.fd, action.target);
          break;
        case DescriptorAction::Kind::open:
          posix_spawn_file_actions_addopen(&actions_, action.target, action.path.c_str(),
                                           action.flags, 0);
          break;
        case DescriptorAction::Kind::close:
          posix_spawn_file_actions_addclose(&actions_, action.target);
          break;
      }
    }
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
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

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void become_program(const char* program, char* const* argv,
                                 const std::vector<DescriptorAction>& actions,
                                 const std::vector<std::pair<int, rlimit>>& limits) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) {
      ::sigaction(signal, &default_action, nullptr);
    }
  }
  for (const DescriptorAction& action : actions) {
    switch (action.kind) {
      case DescriptorAction::Kind::dup:
        if (action.fd == action.target) {
          ::fcntl(action.fd, F_SETFD, 0);
        } else if (::dup2(action.fd, action.target) < 0) {
          ::_exit(127);
        }
        break;
      case DescriptorAction::Kind::open: {
        const int fd = ::open(action.path.c_str(), action.flags);
        if (fd < 0) {
          ::_exit(127);
        }
        if (fd != action.target) {
          ::dup2(fd, action.target);
          ::close(fd);
        }
        break;
      }
      case DescriptorAction::Kind::close:
        ::close(action.target);
        break;
    }
  }
  for (const auto& [resource, limit] : limits) {
    if (resource == RLIMIT_NOFILE) {
      // The program gets standard input, output and error alone, as a shell
      // gives them: a descriptor this process left open (another thread's
      // pipe) would take one of the few the limit allows.
      for (int fd = 3; fd < 1024; ++fd) {
        ::close(fd);
      }
    }
    if (::setrlimit(resource, &limit) != 0) {
      ::_exit(127);
    }
  }
  ::execve(program, argv, environ);
  ::_exit(127);
}

// Starts the program. posix_spawn cannot set resource limits, so a run with
// limits forks; its peak memory then counts all of this process's memory too.
pid_t start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<DescriptorAction>& actions, const ResourceLimits& limits) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  std::vector<std::pair<int, rlimit>> rlimits;
  if (limits.file_size_bytes) {
    rlimits.emplace_back(RLIMIT_FSIZE, rlimit{*limits.file_size_bytes, *limits.file_size_bytes});
  }
  if (limits.address_space_bytes) {
    rlimits.emplace_back(RLIMIT_AS,
                         rlimit{*limits.address_space_bytes, *limits.address_space_bytes});
  }
  if (limits.stack_bytes) {
    rlimits.emplace_back(RLIMIT_STACK, rlimit{*limits.stack_bytes, *limits.stack_bytes});
  }
  if (limits.open_files) {
    rlimits.emplace_back(RLIMIT_NOFILE, rlimit{*limits.open_files, *limits.open_files});
  }
  pid_t pid = 0;
  if (rlimits.empty()) {
    const FileActions file_actions(actions);
    const SpawnAttributes attributes;
    if (::posix_spawn(&pid, program.c_str(), file_actions.get(), attributes.get(), argv.data(),
                      environ) != 0) {
      throw std::runtime_error("cannot start " + program);
    }
    return pid;
  }
  pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("cannot start " + program);
  }
  if (pid == 0) {
    become_program(program.c_str(), argv.data(), actions, rlimits);
  }
  return pid;
}

// Standard output or standard error as this process collects it: a temporary
// file, or a pipe that a thread drains.
class Capture {
 public:
  enum class Kind { file, pipe };
  explicit Capture(Kind kind, bool nonblocking = false, std::chrono::milliseconds delay = {},
                   bool full = false)
      : kind_(kind), delay_(delay) {
    if (kind_ == Kind::file) {
      file_ = temporary_file();
    } else {
      pipe_ = make_pipe();
      if (nonblocking) {
        set_nonblocking(pipe_.write.get());
      }
      const std::string dots(4096, '.');
      while (full && ::write(pipe_.write.get(), dots.data(), dots.size()) > 0) {
      }
    }
  }
  // Drains a connection instead of a pipe: the program writes `program_end`.
  Capture(Pipe connection, std::chrono::milliseconds delay)
      : kind_(Kind::pipe), delay_(delay), pipe_(std::move(connection)) {}
  ~Capture() {
    if (drain_.joinable()) {
      drain_.join();
    }
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The descriptor the program writes to.
  [[nodiscard]] int program_end() const {
    return kind_ == Kind::file ? fileno(file_.get()) : pipe_.write.get();
  }
  // Once the program holds its end: the pipe is drained from now on.
  void start() {
    if (kind_ == Kind::pipe) {
      pipe_.write.reset();
      drain_ = std::thread([this] { drain(); });
    }
  }
  // The bytes captured so far.
  [[nodiscard]] std::size_t size() const {
    if (kind_ == Kind::pipe) {
      return drained_.load();
    }
    struct stat status {};
    return ::fstat(fileno(file_.get()), &status) == 0 ? static_cast<std::size_t>(status.st_size)
                                                      : 0;
  }
  // True when nothing more can come once the writers have exited.
  [[nodiscard]] bool complete() const { return kind_ == Kind::file || ended_.load(); }
  // Everything written, once every writer has closed its end.
  std::string finish() {
    if (kind_ == Kind::file) {
      return contents(file_.get());
    }
    if (drain_.joinable()) {
      drain_.join();
    }
    return std::move(text_);
  }

 private:
  void drain() {
    std::this_thread::sleep_for(delay_);
    std::vector<char> chunk(65536);
    for (;;) {
      const ssize_t n = ::read(pipe_.read.get(), chunk.data(), chunk.size());
      if (n > 0) {
        text_.append(chunk.data(), static_cast<std::size_t>(n));
        drained_ += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    ended_ = true;
  }

  Kind kind_;
  std::chrono::milliseconds delay_;
  File file_;
  Pipe pipe_;
  std::thread drain_;
  std::string text_;  // the drain thread's until it ends
  std::atomic<std::size_t> drained_{0};
  std::atomic<bool> ended_{false};
};

// What the thread feeding the input and the thread awaiting the program share.
struct RunState {
  pid_t pid = 0;
  std::atomic<bool> program_exited{false};
  std::atomic<Clock::rep> deadline{Clock::time_point::max().time_since_epoch().count()};
  // The feeder's, read once it has ended.
  bool replied = true;
  std::int64_t open_input_peak_memory_kib = 0;

  void allow(Clock::duration wait) { deadline = (Clock::now() + wait).time_since_epoch().count(); }
  [[nodiscard]] bool past_deadline() const {
    return Clock::now().time_since_epoch().count() > deadline.load();
  }
};

// Waits until the output holds at least `bytes` bytes; false if it does not
// after a few seconds, or once the program has exited without writing them.
bool wait_for_output(const Capture& output, std::size_t bytes, const RunState& state) {
  const auto deadline = Clock::now() + kOpenInputWait;
  for (;;) {
    if (output.size() >= bytes) {
      return true;
    }
    if ((state.program_exited && output.complete()) || Clock::now() > deadline) {
      return output.size() >= bytes;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The peak resident memory of a running process as Linux tells it (VmHWM),
// in KiB; 0 where it does not.
std::int64_t peak_memory_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmHWM:") {
      std::int64_t kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

// Writes the input on a schedule: a few small writes with pauses, then the
// rest in writes of drawn sizes.
class ScheduledWriter {
 public:
  ScheduledWriter(int fd, const WriteSchedule& schedule)
      : fd_(fd), schedule_(schedule), slow_left_(schedule.slow_writes), random_(schedule.start) {}

  void write(std::string_view bytes) {
    while (!bytes.empty() && !gone_) {
      std::size_t size = bytes.size();
      if (slow_left_ > 0) {
        std::this_thread::sleep_for(schedule_.pause);
        if (schedule_.slow_write_bytes == 0) {
          const std::size_t lf = bytes.find('\n');
          size = lf == std::string_view::npos ? bytes.size() : lf + 1;
        } else {
          size = std::min(schedule_.slow_write_bytes, bytes.size());
        }
      } else if (schedule_.largest_write > 0) {
        size = std::min(draw_size(), bytes.size());
      }
      gone_ = !write_all(fd_, bytes.substr(0, size));
      bytes.remove_prefix(size);
      if (slow_left_ > 0 && --slow_left_ == 0) {
        std::this_thread::sleep_for(schedule_.pause);
      }
    }
  }

 private:
  // Sizes spread over every power of two up to the largest, so that there are
  // as many small writes as large ones.
  std::size_t draw_size() {
    int bits = 0;
    while ((std::size_t{1} << bits) < schedule_.largest_write) {
      ++bits;
    }
    const auto shift = std::uniform_int_distribution<int>(0, bits)(random_);
    const std::size_t top = std::min(schedule_.largest_write, std::size_t{1} << shift);
    return std::uniform_int_distribution<std::size_t>(1, top)(random_);
  }

  int fd_;
  WriteSchedule schedule_;
  std::size_t slow_left_;
  std::mt19937_64 random_;
  bool gone_ = false;
};

void feed_pipe(Descriptor input, const std::vector<InputPiece>& pieces, const RunOptions& options,
               const Capture& output, RunState& state) {
  ScheduledWriter writer(input.get(), options.schedule);
  write_in_blocks(pieces, [&](std::string_view block) { writer.write(block); });
  switch (options.input_end) {
    case InputEnd::closed:
      input.reset();
      state.allow(kEndedInputWait);
      break;
    case InputEnd::open_until_output:
      state.replied = wait_for_output(output, options.output_bytes, state);
      state.open_input_peak_memory_kib = peak_memory_of(state.pid);
      input.reset();
      state.allow(kOpenInputWait);
      break;
    case InputEnd::kept_open:
      state.allow(kOpenInputWait);
      while (!state.program_exited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      break;
  }
}

void feed_and_reset(Descriptor connection, const std::vector<InputPiece>& pieces,
                    const RunOptions& options, const Capture& output, RunState& state) {
  write_in_blocks(pieces, [&](std::string_view block) {
    static_cast<void>(write_all(connection.get(), block));
  });
  if (options.output_bytes > 0) {
    state.replied = wait_for_output(output, options.output_bytes, state);
  } else {
    std::this_thread::sleep_for(options.reset_delay);
  }
  // A close with a zero linger time sends a reset instead of an end of stream.
  const linger reset{1, 0};
  ::setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  connection.reset();
  state.allow(kOpenInputWait);
}

// Both ends of a connection on the loopback interface: the accepted end and
// the end that connected. With `buffer_bytes`, the accepted end's send buffer
// and the other's receive buffer are that small, set before they connect.
std::pair<Descriptor, Descriptor> loopback_connection(int buffer_bytes = 0) {
  const Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (buffer_bytes > 0) {
    ::setsockopt(listener.get(), SOL_SOCKET, SO_SNDBUF, &buffer_bytes, sizeof buffer_bytes);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* const generic = reinterpret_cast<sockaddr*>(&address);
  if (listener.get() < 0 || ::bind(listener.get(), generic, sizeof address) != 0 ||
      ::listen(listener.get(), 1) != 0 || ::getsockname(listener.get(), generic, &length) != 0) {
    throw std::runtime_error("cannot listen on the loopback interface");
  }
  Descriptor connecting(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (buffer_bytes > 0) {
    ::setsockopt(connecting.get(), SOL_SOCKET, SO_RCVBUF, &buffer_bytes, sizeof buffer_bytes);
  }
  if (connecting.get() < 0 || ::connect(connecting.get(), generic, sizeof address) != 0) {
    throw std::runtime_error("cannot connect on the loopback interface");
  }
  Descriptor accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (accepted.get() < 0) {
    throw std::runtime_error("cannot accept on the loopback interface");
  }
  return {std::move(accepted), std::move(connecting)};
}

// A loopback connection whose accepted end has a timeout (`option`:
// SO_RCVTIMEO or SO_SNDTIMEO) long enough never to pass, and small buffers,
// so that writing to it soon waits. The accepted end first.
std::pair<Descriptor, Descriptor> timed_connection(int option) {
  auto connection = loopback_connection(32 * 1024);
  const timeval timeout{60, 0};
  ::setsockopt(connection.first.get(), SOL_SOCKET, option, &timeout, sizeof timeout);
  return connection;
}

void feed_late(Descriptor connection, const std::vector<InputPiece>& pieces,
               const RunOptions& options, RunState& state) {
  std::this_thread::sleep_for(options.input_delay);
  write_in_blocks(pieces, [&](std::string_view block) {
    static_cast<void>(write_all(connection.get(), block));
  });
  ::shutdown(connection.get(), SHUT_WR);
  state.allow(kEndedInputWait);
  while (!state.program_exited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Stops the program, and continues it a moment later, twice: a write that a
// stop cuts short returns the bytes it took, and only the next one, which
// waits with none taken, fails with EINTR.
void stop_and_continue(pid_t pid, std::chrono::milliseconds after) {
  std::this_thread::sleep_for(after);
  for (int i = 0; i < 2; ++i) {
    ::kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Waits for the program, killing it once the state's deadline has passed.
bool wait_for_exit(pid_t pid, const RunState& state, int& status, rusage& usage) {
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      return true;
    }
    if ((done < 0 && errno != EINTR) || state.past_deadline()) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<InputPiece>& input,
                       const RunOptions& options) {
  prepare_this_process();
  using Kind = DescriptorAction::Kind;
  std::vector<DescriptorAction> actions;

  File input_file;
  Descriptor program_input;  // the program's end of a pipe or a connection
  Descriptor input_pipe;     // this process's end of the input pipe
  Descriptor connection;     // this process's end of the connection
  const bool piped = options.input == Input::pipe ||
                     (options.input == Input::automatic && options.input_end != InputEnd::closed);
  if (!options.input_path.empty()) {
    actions.push_back({Kind::open, -1, STDIN_FILENO, options.input_path, O_RDONLY});
  } else if (options.input == Input::closed_descriptor) {
    actions.push_back({Kind::close, -1, STDIN_FILENO, {}, 0});
  } else if (options.input == Input::reset_connection) {
    std::tie(program_input, connection) = loopback_connection();
    actions.push_back({Kind::dup, program_input.get(), STDIN_FILENO, {}, 0});
  } else if (options.input == Input::timed_socket) {
    std::tie(program_input, connection) = timed_connection(SO_RCVTIMEO);
    actions.push_back({Kind::dup, program_input.get(), STDIN_FILENO, {}, 0});
  } else if (piped) {
    Pipe pipe = make_pipe();
    if (options.input_nonblocking) {
      set_nonblocking(pipe.read.get());
    }
    program_input = std::move(pipe.read);
    input_pipe = std::move(pipe.write);
    actions.push_back({Kind::dup, program_input.get(), STDIN_FILENO, {}, 0});
  } else {
    input_file = temporary_file();
    write_in_blocks(input, [&](std::string_view block) {
      if (!write_all(fileno(input_file.get()), block)) {
        throw std::runtime_error("cannot write the program's input");
      }
    });
    ::lseek(fileno(input_file.get()), 0, SEEK_SET);
    actions.push_back({Kind::dup, fileno(input_file.get()), STDIN_FILENO, {}, 0});
  }

  std::optional<Capture> output_capture;
  if (options.output == Output::timed_socket) {
    auto [accepted, connecting] = timed_connection(SO_SNDTIMEO);
    output_capture.emplace(Pipe{std::move(connecting), std::move(accepted)}, options.drain_delay);
  } else {
    output_capture.emplace(
        options.output == Output::pipe ? Capture::Kind::pipe : Capture::Kind::file,
        options.output_nonblocking, options.drain_delay);
  }
  Capture& output = *output_capture;
  Descriptor closed_pipe;
  switch (options.output) {
    case Output::captured:
    case Output::pipe:
    case Output::timed_socket:
      actions.push_back({Kind::dup, output.program_end(), STDOUT_FILENO, {}, 0});
      break;
    case Output::full_device:
      actions.push_back({Kind::open, -1, STDOUT_FILENO, "/dev/full", O_WRONLY});
      break;
    case Output::closed_pipe:
      closed_pipe = std::move(make_pipe().write);  // its reading end is closed at once
      actions.push_back({Kind::dup, closed_pipe.get(), STDOUT_FILENO, {}, 0});
      break;
  }
  // Under a file size limit a message to a file could be cut short, or lost.
  Capture error(
      options.limits.file_size_bytes || options.error_full_nonblocking ? Capture::Kind::pipe
                                                                       : Capture::Kind::file,
      options.error_full_nonblocking, options.drain_delay, options.error_full_nonblocking);
  actions.push_back({Kind::dup, error.program_end(), STDERR_FILENO, {}, 0});

  const pid_t pid = start_program(program, options.arguments, actions, options.limits);
  program_input.reset();
  closed_pipe.reset();
  output.start();
  error.start();

  RunState state;
  state.pid = pid;
  std::thread feeder;
  // A program that neither reads nor exits is stopped at last.
  state.allow(kEndedInputWait * 2);
  if (input_pipe.get() >= 0) {
    feeder = std::thread(feed_pipe, std::move(input_pipe), std::cref(input), std::cref(options),
                         std::cref(output), std::ref(state));
  } else if (connection.get() >= 0 && options.input == Input::timed_socket) {
    feeder = std::thread(feed_late, std::move(connection), std::cref(input), std::cref(options),
                         std::ref(state));
  } else if (connection.get() >= 0) {
    feeder = std::thread(feed_and_reset, std::move(connection), std::cref(input),
                         std::cref(options), std::cref(output), std::ref(state));
  }

  std::thread stopper;
  if (options.stop_after) {
    stopper = std::thread(stop_and_continue, pid, *options.stop_after);
  }

  ProgramRun run;
  int status = 0;
  rusage usage{};
  // Every run has a time limit, whatever its input.
  const bool exited = wait_for_exit(pid, state, status, usage);
  state.program_exited = true;
  if (feeder.joinable()) {
    feeder.join();
  }
  if (stopper.joinable()) {
    stopper.join();
  }
  run.finished = exited && state.replied;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.standard_output = output.finish();
  run.standard_error = error.finish();
  run.peak_memory_kib = usage.ru_maxrss;  // KiB on Linux
  run.open_input_peak_memory_kib = state.open_input_peak_memory_kib;
  return run;
}

std::string as_written(std::string_view text) { return std::string(text); }

int process_id() { return static_cast<int>(::getpid()); }

}  // namespace price::testing
