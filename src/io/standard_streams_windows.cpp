// Standard streams on Windows, through the C runtime's descriptors 0, 1 and 2.
// Standard output is written in binary mode, its LFs turned into CR LF here
// unless its lines come ended so; standard error keeps the C runtime's text
// mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "standard_streams_windows.hpp"

namespace price {

// One read of standard input through the C runtime.
ReadResult read_input(char* buffer, std::size_t size) {
  ReadResult result = read_retrying([&] { return _read(0, buffer, clamp_size(size)); });
  if (result.status == ReadStatus::failed && result.error != EBADF) {
    const DWORD system_error = _doserrno != 0 ? static_cast<DWORD>(_doserrno) : GetLastError();
    result.error = read_errno(system_error);
  }
  return result;
}

LineEnd text_line_end() { return LineEnd::crlf; }

StandardInput::StandardInput() {
  if (_isatty(0) == 0) {
    _setmode(0, _O_BINARY);
  }
}

// Windows' pipes are sized by their maker.
void StandardInput::expect_bulk() {}

ReadResult StandardInput::read(char* buffer, std::size_t size) {
  if (read_ahead_ != nullptr) {
    return read_ahead_->read(buffer, size);
  }
  return read_input(buffer, size);
}

bool StandardInput::readable_within(int milliseconds) {
  if (read_ahead_ != nullptr) {
    return read_ahead_->readable_within(milliseconds);
  }
  const HANDLE input = standard_input_handle();
  switch (GetFileType(input)) {
    case FILE_TYPE_DISK:
      return true;
    case FILE_TYPE_PIPE:
      for (int waited = 0;; ++waited) {
        DWORD available = 0;
        if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) == 0) {
          break;
        }
        if (available > 0 || waited >= milliseconds) {
          return available > 0;
        }
        Sleep(1);
      }
      // A pipe whose writer has gone returns at once, with its end.
      if (GetLastError() == ERROR_BROKEN_PIPE) {
        return true;
      }
      if (!read_ahead_tried_) {
        read_ahead_tried_ = true;
        read_ahead_ = ReadAhead::start();
      }
      return read_ahead_ != nullptr && read_ahead_->readable_within(milliseconds);
    default:
      return false;  // a console: a read may wait for the user
  }
}

// Windows' standard handles do not report that a read would block.
void StandardInput::wait_readable() {}

bool StandardInput::is_file() const {
  return GetFileType(standard_input_handle()) == FILE_TYPE_DISK;
}

void StandardInput::give_back(std::size_t bytes) {
  if (bytes > 0) {
    static_cast<void>(_lseeki64(0, -static_cast<long long>(bytes), SEEK_CUR));
  }
}

std::optional<FileSpan> StandardInput::file_span() const {
  LARGE_INTEGER size{};
  if (!is_file() || GetFileSizeEx(standard_input_handle(), &size) == 0) {
    return std::nullopt;
  }
  const long long offset = _lseeki64(0, 0, SEEK_CUR);
  if (offset < 0) {
    return std::nullopt;
  }
  return FileSpan{static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(size.QuadPart)};
}

void StandardInput::seek_to(std::uint64_t offset) {
  static_cast<void>(_lseeki64(0, static_cast<long long>(offset), SEEK_SET));
}

// A read that names its offset; on a handle opened for synchronous reading
// Windows also moves the handle's offset, which seek_to sets again after.
ReadResult StandardInput::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (ReadFile(standard_input_handle(), buffer, static_cast<DWORD>(clamp_size(size)), &got, &at) ==
      0) {
    const DWORD system_error = GetLastError();
    return system_error == ERROR_HANDLE_EOF
               ? ReadResult{ReadStatus::ended, 0, 0}
               : ReadResult{ReadStatus::failed, 0, read_errno(system_error)};
  }
  return got > 0 ? ReadResult{ReadStatus::data, got, 0} : ReadResult{ReadStatus::ended, 0, 0};
}

// Where the two handles cannot be told apart, the output is taken to be the
// input: a run refused is told why, where replies read back as requests would
// grow the file without end.
bool output_reaches_unread_input() {
  const HANDLE input = standard_input_handle();
  const HANDLE output = descriptor_handle(1);
  if (GetFileType(input) != FILE_TYPE_DISK || GetFileType(output) != FILE_TYPE_DISK ||
      !may_be_same_file(input, output)) {
    return false;
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(input, &size) == 0) {
    return true;
  }
  const long long offset = _lseeki64(0, 0, SEEK_CUR);
  return offset < 0 || offset < size.QuadPart;
}

// The C runtime's text mode turns LF into CR LF a byte at a time through a
// small buffer, a system call for every few hundred bytes; here it is done in
// large blocks, written in binary mode. Replies that their threads ended with
// CR LF are written as they are.
StandardOutput::StandardOutput(LineEnd given) : given_(given) { _setmode(1, _O_BINARY); }

namespace {

// Standard output's handle as a sink: one WriteFile a write. Under Wine a file
// that reaches the Unix file size limit takes part of a write, then fails with
// ERROR_GEN_FAILURE: that is the size limit.
class StandardOutputHandle final : public ByteSink {
 public:
  WriteResult write(std::string_view bytes) override {
    const HANDLE output = descriptor_handle(1);
    if (output == INVALID_HANDLE_VALUE || output == nullptr) {
      return {WriteStatus::failed, 0, EBADF};
    }
    const DWORD asked = clamp_size(bytes.size());
    DWORD written = 0;
    if (WriteFile(output, bytes.data(), asked, &written, nullptr) == 0) {
      const DWORD system_error = GetLastError();
      return {WriteStatus::failed, 0,
              came_short_ && system_error == ERROR_GEN_FAILURE ? EFBIG : posix_errno(system_error)};
    }
    came_short_ = written < asked;
    return {WriteStatus::written, written, 0};
  }
  void wait_writable() override {}

 private:
  bool came_short_ = false;  // the last write took fewer bytes than asked
};

}  // namespace

WriteResult StandardOutput::write(std::string_view bytes) {
  const char* out = bytes.data();
  std::size_t taken = bytes.size();
  std::size_t size = taken;
  char block[kTranslatedBytes];
  if (given_ != LineEnd::crlf) {
    taken = std::min(bytes.size(), sizeof block / 2);
    size = to_crlf(bytes.data(), taken, block);
    out = block;
  }
  // All of it before returning, a partial write carried on, so that no CR is
  // ever written without its LF.
  StandardOutputHandle output;
  if (const int error = write_all(output, std::string_view(out, size)); error != 0) {
    return {WriteStatus::failed, 0, error};
  }
  return {WriteStatus::written, taken, 0};
}

// WriteFile gathers no pieces (WriteFileGather takes only whole pages, to a
// file opened unbuffered): one piece a write.
WriteResult StandardOutput::write_gathered(const std::string_view* pieces, std::size_t /*count*/) {
  return write(pieces[0]);
}

void StandardOutput::wait_writable() {}

// Windows has neither SIGPIPE nor SIGXFSZ: a failed write is always seen.
void ignore_write_signals() {}

// The status a POSIX shell gives a program that SIGPIPE ended, so that a
// script reads the same status on Windows.
void end_if_reader_gone(int error) {
  if (error == EPIPE) {
    ExitProcess(141);
  }
}

namespace {

// Standard error as a sink, in the C runtime's text mode (each LF goes out as
// CR LF), so that a message goes out whole through the one write-all.
class StandardError final : public ByteSink {
 public:
  WriteResult write(std::string_view bytes) override {
    const int n = _write(2, bytes.data(), clamp_size(bytes.size()));
    if (n <= 0) {
      return {WriteStatus::failed, 0, n == 0 ? EIO : errno};
    }
    return {WriteStatus::written, static_cast<std::size_t>(n), 0};
  }
  void wait_writable() override {}
};

}  // namespace

void write_standard_error(std::string_view bytes) {
  StandardError error;
  // As well as it can: a message that cannot be written has no one to tell.
  static_cast<void>(write_all(error, bytes));
}

}  // namespace price
