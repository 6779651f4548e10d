// Standard streams on Windows, through the C runtime's descriptors 0, 1 and 2.
// Standard output is written in binary mode, its LFs turned into CR LF here
// unless its lines come ended so; standard error keeps the C runtime's text
// mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "standard_streams.hpp"

namespace price {
namespace {

unsigned clamp_size(std::size_t size) {
  return static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
}

// Bytes of standard output translated at a time, on the stack: up to half as
// many reply bytes. Only text given with LF is translated, a reply or a help
// text: price-batch's threads end their replies with CR LF themselves.
constexpr std::size_t kTranslatedBytes = std::size_t{4} * 1024;

// Copies the bytes to `out` with a CR before each LF: the size copied. `out`
// has room for twice the bytes. The writing thread does this for every reply
// of every thread, so it goes 16 bytes at a time: each block is stored whole,
// and where it holds a LF, only the bytes before it count, followed by CR LF;
// the next block starts after the LF. A reply line takes one step.
std::size_t to_crlf(const char* in, std::size_t size, char* out) {
  char* const begin = out;
  const char* const end = in + size;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  // Each byte left gives at least one, so a 16-byte store at `out` with 16
  // bytes still to read stays within twice the bytes.
  while (end - in >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    if (lfs == 0) {
      in += 16;
      out += 16;
      continue;
    }
    const auto before = static_cast<std::size_t>(__builtin_ctz(lfs));
    out[before] = '\r';
    out[before + 1] = '\n';
    out += before + 2;
    in += before + 1;
  }
#endif
  for (; in != end; ++in) {
    if (*in == '\n') {
      *out++ = '\r';
    }
    *out++ = *in;
  }
  return static_cast<std::size_t>(out - begin);
}

// The handle behind a C runtime descriptor, which the runtime gives as an
// integer.
HANDLE descriptor_handle(int descriptor) {
  return reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
      _get_osfhandle(descriptor));
}

HANDLE standard_input_handle() { return descriptor_handle(0); }

// The file's identity: its volume and its index there.
struct FileIdentity {
  std::uint64_t volume = 0;  // 0 where the system cannot tell
  std::uint8_t index[16] = {};
};

std::optional<FileIdentity> file_identity(HANDLE handle) {
  FileIdentity identity;
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
    identity.volume = id.VolumeSerialNumber;
    std::memcpy(identity.index, id.FileId.Identifier, sizeof identity.index);
    return identity;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) {
    return std::nullopt;
  }
  identity.volume = info.dwVolumeSerialNumber;
  const DWORD index[2] = {info.nFileIndexLow, info.nFileIndexHigh};
  std::memcpy(identity.index, index, sizeof index);
  return identity;
}

// Whether two identities may name one file: the same index, and the same
// volume where both are known. Under Wine a handle that a Unix shell gave
// knows its index but not its volume.
bool may_be_one_file(const FileIdentity& a, const FileIdentity& b) {
  return std::memcmp(a.index, b.index, sizeof a.index) == 0 &&
         (a.volume == 0 || b.volume == 0 || a.volume == b.volume);
}

// Whether the two handles may be the same file; where no comparison can be
// made, they are taken to be.
bool may_be_same_file(HANDLE one, HANDLE other) {
  const std::optional<FileIdentity> a = file_identity(one);
  const std::optional<FileIdentity> b = file_identity(other);
  return !a || !b || may_be_one_file(*a, *b);
}

bool is_directory(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0 &&
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Under Wine, a standard input that a Unix shell closed is the current
// directory, which Wine opened in its place: it is reported as closed.
bool is_current_directory(HANDLE handle) {
  const HANDLE current =
      CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (current == INVALID_HANDLE_VALUE) {
    return false;
  }
  const std::optional<FileIdentity> a = file_identity(handle);
  const std::optional<FileIdentity> b = file_identity(current);
  CloseHandle(current);
  return a && b && may_be_one_file(*a, *b);
}

// The errno that names a failure as a POSIX system would. Every error Windows
// and Wine give for a pipe whose reader has gone (closed, closing, or never
// connected) is EPIPE.
int posix_errno(DWORD system_error) {
  switch (system_error) {
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// A failed read of standard input: Windows cannot read a directory, and says
// only that it cannot.
int read_errno(DWORD system_error) {
  const HANDLE input = standard_input_handle();
  if (input == INVALID_HANDLE_VALUE || input == nullptr) {
    return EBADF;
  }
  if (system_error == ERROR_INVALID_FUNCTION && is_directory(input)) {
    return is_current_directory(input) ? EBADF : EISDIR;
  }
  return posix_errno(system_error);
}

// One read of standard input through the C runtime.
ReadResult read_input(char* buffer, std::size_t size) {
  ReadResult result = read_retrying([&] { return _read(0, buffer, clamp_size(size)); });
  if (result.status == ReadStatus::failed && result.error != EBADF) {
    const DWORD system_error = _doserrno != 0 ? static_cast<DWORD>(_doserrno) : GetLastError();
    result.error = read_errno(system_error);
  }
  return result;
}

}  // namespace

// A pipe that PeekNamedPipe cannot look into (under Wine, a Unix pipe; a
// socket) does not tell whether a read would wait. A thread of its own reads it
// ahead into a ring, and a read would wait when the ring is empty and the input
// has not ended. Started at most once, by the first question that needs it;
// from then on it alone reads the pipe. Neither it nor its ring is ever freed:
// its thread may be blocked in a read until the process exits.
struct StandardInput::ReadAhead {
  static constexpr std::size_t kRingBytes = std::size_t{256} * 1024;
  static constexpr std::size_t kReadBytes = std::size_t{64} * 1024;

  // A new one, reading; nullptr if memory or a thread could not be had.
  static ReadAhead* start();

  ReadResult read(char* buffer, std::size_t most);
  bool readable_within(int milliseconds);

  static DWORD WINAPI run(void* self);
  void read_ahead();

  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  char* ring = nullptr;
  std::size_t begin = 0;  // the oldest byte not yet taken
  std::size_t size = 0;   // bytes read ahead and not yet taken
  bool ended = false;     // the last read ended the input or failed
  ReadResult last{ReadStatus::ended, 0, 0};
};

StandardInput::ReadAhead* StandardInput::ReadAhead::start() {
  void* const memory = VirtualAlloc(nullptr, sizeof(ReadAhead) + kRingBytes,
                                    MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) {
    return nullptr;
  }
  auto* const read_ahead = new (memory) ReadAhead;
  read_ahead->ring = static_cast<char*>(memory) + sizeof(ReadAhead);
  const HANDLE thread = CreateThread(nullptr, SIZE_T{64} * 1024, run, read_ahead,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    VirtualFree(memory, 0, MEM_RELEASE);
    return nullptr;
  }
  CloseHandle(thread);  // it ends with the input, or with the process
  return read_ahead;
}

DWORD WINAPI StandardInput::ReadAhead::run(void* self) {
  static_cast<ReadAhead*>(self)->read_ahead();
  return 0;
}

void StandardInput::ReadAhead::read_ahead() {
  AcquireSRWLockExclusive(&lock);
  for (;;) {
    while (size == kRingBytes) {
      SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
    }
    // The free bytes after the last one read ahead, up to the ring's end.
    const std::size_t end = (begin + size) % kRingBytes;
    const std::size_t room = std::min({kRingBytes - size, kRingBytes - end, kReadBytes});
    ReleaseSRWLockExclusive(&lock);
    const ReadResult result = read_input(ring + end, room);
    AcquireSRWLockExclusive(&lock);
    if (result.status == ReadStatus::data) {
      size += result.size;
    } else {
      ended = true;
      last = result;
    }
    WakeAllConditionVariable(&changed);
    if (ended) {
      break;
    }
  }
  ReleaseSRWLockExclusive(&lock);
}

ReadResult StandardInput::ReadAhead::read(char* buffer, std::size_t most) {
  AcquireSRWLockExclusive(&lock);
  while (size == 0 && !ended) {
    SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
  }
  ReadResult result = last;
  if (size > 0) {
    const std::size_t taken = std::min({most, size, kRingBytes - begin});
    std::memcpy(buffer, ring + begin, taken);
    begin = (begin + taken) % kRingBytes;
    size -= taken;
    result = {ReadStatus::data, taken, 0};
    WakeAllConditionVariable(&changed);
  }
  ReleaseSRWLockExclusive(&lock);
  return result;
}

bool StandardInput::ReadAhead::readable_within(int milliseconds) {
  AcquireSRWLockExclusive(&lock);
  if (size == 0 && !ended && milliseconds > 0) {
    SleepConditionVariableSRW(&changed, &lock, static_cast<DWORD>(milliseconds), 0);
  }
  const bool readable = size > 0 || ended;
  ReleaseSRWLockExclusive(&lock);
  return readable;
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
