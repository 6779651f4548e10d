// The parts of standard input and output on Windows, each in a file of its
// own by job: the LFs of standard output as CR LF (crlf_windows.cpp), the
// handles and the files behind them (file_identity_windows.cpp), the errno of
// a Windows error (system_errors_windows.cpp) and the read-ahead of a pipe
// (read_ahead_windows.cpp). standard_streams_windows.cpp puts them together.
#pragma once

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "byte_source.hpp"
#include "standard_streams.hpp"
#include "threads.hpp"

namespace price {

// A size as the C runtime's and Windows' calls take it.
inline unsigned clamp_size(std::size_t size) {
  return static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
}

// Bytes of standard output translated at a time, on the stack: up to half as
// many reply bytes. Only text given with LF is translated, a reply or a help
// text: price-batch's threads end their replies with CR LF themselves.
inline constexpr std::size_t kTranslatedBytes = std::size_t{4} * 1024;

// Copies the bytes to `out` with a CR before each LF: the size copied. `out`
// has room for twice the bytes.
std::size_t to_crlf(const char* in, std::size_t size, char* out);

// The handle behind a C runtime descriptor, which the runtime gives as an
// integer.
HANDLE descriptor_handle(int descriptor);
inline HANDLE standard_input_handle() { return descriptor_handle(0); }
// Whether the two handles may be the same file; where no comparison can be
// made, they are taken to be.
bool may_be_same_file(HANDLE one, HANDLE other);
bool is_directory(HANDLE handle);
// Under Wine, a standard input that a Unix shell closed is the current
// directory, which Wine opened in its place.
bool is_current_directory(HANDLE handle);

// The errno that names a failure as a POSIX system would.
int posix_errno(DWORD system_error);
// The errno of a failed read of standard input.
int read_errno(DWORD system_error);

// One read of standard input through the C runtime.
ReadResult read_input(char* buffer, std::size_t size);

// A pipe that PeekNamedPipe cannot look into (under Wine, a Unix pipe; a
// socket) does not tell whether a read would wait. A thread of its own reads it
// ahead into a ring, and a read would wait when the ring is empty and the input
// has not ended. Started at most once, by the first question that needs it;
// from then on it alone reads the pipe. Neither it nor its ring is ever freed:
// its thread may be blocked in a read until the process exits.
struct StandardInput::ReadAhead {
  static constexpr std::size_t kRingBytes = std::size_t{256} * 1024;
  static constexpr std::size_t kReadBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kStackBytes = std::size_t{64} * 1024;

  // A new one, reading; nullptr if memory or a thread could not be had.
  static ReadAhead* start();

  ReadResult read(char* buffer, std::size_t most);
  bool readable_within(int milliseconds);

  static void run(void* self);
  void read_ahead();

  Mutex lock;
  Condition changed;
  Thread thread;
  char* ring = nullptr;
  std::size_t begin = 0;  // the oldest byte not yet taken
  std::size_t size = 0;   // bytes read ahead and not yet taken
  bool ended = false;     // the last read ended the input or failed
  ReadResult last{ReadStatus::ended, 0, 0};
};

}  // namespace price
