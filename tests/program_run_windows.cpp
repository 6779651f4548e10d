// Windows: the program is started with its standard handles on temporary files,
// or on pipes that this process holds.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "program_run.hpp"

namespace price::testing {
namespace {

// Runs a program as a child process and gathers what it wrote, its exit status and its peak
// memory. Standard error goes to a temporary file, as does standard output unless a closed pipe is
// asked for, and input comes from a file or a pipe. The parent and the child share these files,
// position included, so the parent rewinds the input before the start and reads the outputs only
// after the exit. An owning wrapper closes each handle once, and run_program closes pipe ends
// early where the child must see an end of input or a broken pipe.
class Handle {
 public:
  Handle() = default;
  // CreateFileA reports failure as INVALID_HANDLE_VALUE, other calls as null; folding both into
  // null leaves one value to test for.
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }
  [[nodiscard]] HANDLE get() const { return handle_; }
  // Closes what is held first, so that a call filling the handle in cannot overwrite an open one.
  HANDLE* out() {
    reset();
    return &handle_;
  }
  void reset() {
    if (handle_ != nullptr) {
      CloseHandle(handle_);
      handle_ = nullptr;
    }
  }

 private:
  HANDLE handle_ = nullptr;
};

SECURITY_ATTRIBUTES inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

// A temporary file that the child inherits and that disappears once closed.
Handle temporary_file() {
  char directory[MAX_PATH];
  char path[MAX_PATH];
  // With 0 as its number, GetTempFileNameA picks an unused name and creates the empty file, so
  // CREATE_ALWAYS below replaces an existing file.
  if (GetTempPathA(MAX_PATH, directory) == 0 || GetTempFileNameA(directory, "prc", 0, path) == 0) {
    throw std::runtime_error("cannot name a temporary file");
  }
  SECURITY_ATTRIBUTES attributes = inheritable();
  Handle file(CreateFileA(
      path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (file.get() == nullptr) {
    throw std::runtime_error("cannot create a temporary file");
  }
  return file;
}

void write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // A size_t may exceed what a DWORD holds, so each write asks for at most 1 MiB: 2.5 MiB goes
    // out as 1, 1 and 0.5 if each write completes.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
    // A write that succeeds with zero bytes counts as a failure, since the loop would otherwise
    // never advance.
    if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) {
      throw std::runtime_error("cannot write the program's input");
    }
    bytes.remove_prefix(written);
  }
}

void write_all(HANDLE handle, const std::vector<InputPiece>& input) {
  // Each block is a string_view, which selects the overload above rather than this one again.
  write_in_blocks(input, [&](std::string_view block) { write_all(handle, block); });
}

void rewind(HANDLE file) {
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    throw std::runtime_error("cannot rewind a temporary file");
  }
}

// Waits until the file holds at least `bytes` bytes; false after a few seconds.
bool wait_for_output(HANDLE file, std::size_t bytes) {
  for (int waited = 0; waited < 10'000; ++waited) {
    LARGE_INTEGER size{};
    // Asks only for the size: reading here would move the position that the child writes at.
    if (GetFileSizeEx(file, &size) != 0 && static_cast<std::size_t>(size.QuadPart) >= bytes) {
      return true;
    }
    Sleep(1);
  }
  return false;
}

std::string contents(HANDLE file) {
  rewind(file);
  std::string text;
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) != 0 && n > 0) {
    text.append(chunk, n);
  }
  return text;
}

// Waits for the program, and ends it once it has had two minutes: every run
// has a time limit, whatever its input. Whether it exited in time.
bool exited_in_time(HANDLE process) {
  constexpr DWORD kMostMilliseconds = 120'000;
  if (WaitForSingleObject(process, kMostMilliseconds) == WAIT_OBJECT_0) {
    return true;
  }
  TerminateProcess(process, 1);
  // Termination is only requested above; the exit code and the output are final once this wait
  // returns.
  WaitForSingleObject(process, INFINITE);
  return false;
}

}  // namespace

// Throws when the run cannot be set up or fed; a program that starts but overruns its time is
// ended and reported through finished.
ProgramRun run_program(const std::string& program, const std::vector<InputPiece>& input,
                       const RunOptions& options) {
  SECURITY_ATTRIBUTES attributes = inheritable();
  const Handle output = temporary_file();
  const Handle error = temporary_file();
  Handle input_file;
  Handle input_read;
  Handle input_write;
  Handle output_read;
  Handle output_write;

  HANDLE child_input = nullptr;
  if (!options.input_path.empty()) {
    throw std::runtime_error("no input from a path on Windows");
  }
  // A pipe's input is written at once, whatever its schedule.
  if (options.input == Input::closed_descriptor || options.input == Input::reset_connection ||
      options.input_nonblocking || options.output == Output::pipe ||
      options.limits.file_size_bytes || options.limits.address_space_bytes) {
    throw std::runtime_error("no such input, output or limit on Windows");
  }
  // A file always has an end, so input that must stay open needs a pipe even when none was asked
  // for.
  const bool piped = options.input == Input::pipe || options.input_end != InputEnd::closed;
  if (!piped) {
    input_file = temporary_file();
    write_all(input_file.get(), input);
    rewind(input_file.get());
    child_input = input_file.get();
  } else {
    if (CreatePipe(input_read.out(), input_write.out(), &attributes, 0) == 0) {
      throw std::runtime_error("cannot create a pipe");
    }
    // If the child inherited the write end too, it would hold its own input open and never see its
    // end.
    SetHandleInformation(input_write.get(), HANDLE_FLAG_INHERIT, 0);
    child_input = input_read.get();
  }
  HANDLE child_output = output.get();
  if (options.output == Output::full_device) {
    throw std::runtime_error("no full device on Windows");
  }
  if (options.output == Output::closed_pipe) {
    // Nobody reads this pipe: every write to it fails.
    if (CreatePipe(output_read.out(), output_write.out(), &attributes, 0) == 0) {
      throw std::runtime_error("cannot create a pipe");
    }
    // Must come before the start: the read end is inheritable, and a copy in the child would keep
    // the pipe from being broken.
    output_read.reset();
    child_output = output_write.get();
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_input;
  startup.hStdOutput = child_output;
  startup.hStdError = error.get();
  std::string command_line = "\"" + program + "\"";
  for (const std::string& argument : options.arguments) {
    command_line += " \"" + argument + "\"";  // the tests' arguments need no escapes
  }
  PROCESS_INFORMATION process{};
  if (CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, &process) == 0) {
    throw std::runtime_error("cannot start " + program);
  }
  const Handle process_handle(process.hProcess);
  const Handle thread_handle(process.hThread);
  // The child has its own copies now. Without this one, writing input fails once the child is gone
  // instead of blocking on a full pipe.
  input_read.reset();
  output_write.reset();

  ProgramRun run;
  if (piped && options.input_end == InputEnd::closed) {
    write_all(input_write.get(), input);
    input_write.reset();
    run.finished = exited_in_time(process_handle.get());
  } else if (piped) {
    write_all(input_write.get(), input);
    bool replied = true;
    if (options.input_end == InputEnd::open_until_output) {
      replied = wait_for_output(output.get(), options.output_bytes);
      input_write.reset();
    }
    // Under kept_open the write end is still open here, so an exit within ten seconds shows that
    // the program did not wait for the end of its input. Under open_until_output a missing reply
    // makes the run unfinished even if the program exits.
    run.finished = WaitForSingleObject(process_handle.get(), 10'000) == WAIT_OBJECT_0 && replied;
    if (!run.finished) {
      TerminateProcess(process_handle.get(), 1);
      WaitForSingleObject(process_handle.get(), INFINITE);
    }
    input_write.reset();
  } else {
    run.finished = exited_in_time(process_handle.get());
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(process_handle.get(), &exit_code);
  run.exit_status = static_cast<int>(exit_code);
  PROCESS_MEMORY_COUNTERS memory{};
  // The counters stay readable after the exit while the process handle is open. The peak is in
  // bytes, so 4 MiB becomes 4096.
  if (GetProcessMemoryInfo(process_handle.get(), &memory, sizeof memory) != 0) {
    run.peak_memory_kib = static_cast<std::int64_t>(memory.PeakWorkingSetSize / 1024);
  }
  run.standard_output = contents(output.get());
  run.standard_error = contents(error.get());
  return run;
}

// Gives the text the line ends of Windows text output: "a\n" becomes "a\r\n". A carriage return
// already there is kept, so "\r\n" becomes "\r\r\n".
std::string as_written(std::string_view text) {
  std::string written;
  for (const char c : text) {
    written += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
  }
  return written;
}

int process_id() { return static_cast<int>(GetCurrentProcessId()); }

}  // namespace price::testing
