// price-batch --progress: on standard error, one line redrawn a few times a
// second while the run goes on, of every input together: the bytes answered
// of the total (where the inputs' sizes are known), the percent, the lines
// answered, the rate and the time left; the final state at the end. With
// standard error not a terminal nothing is redrawn: one plain line at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "progress_counts.hpp"
#include "threads.hpp"

namespace price::batch {

// What one progress line shows.
struct ProgressState {
  std::uint64_t input_bytes = 0;
  std::optional<std::uint64_t> total_bytes;  // none when an input's size is not known
  std::uint64_t lines = 0;
  double seconds = 0;  // since the run started
  bool final = false;  // the run has ended: its time, not the time left
};

// The line, without a line end, at `out` (room for kProgressLineRoom): how
// many bytes it took. Such as
//   "17.9 MiB of 71.5 MiB  25%  2500000 lines  512 MiB/s  0:00:01 left"
inline constexpr std::size_t kProgressLineRoom = 160;
std::size_t format_progress(const ProgressState& state, char* out);

// What the display asks of the system (progress_posix.cpp, progress_windows.cpp).
namespace progress_system {
// The terminal's columns when standard error is a terminal; none otherwise.
std::optional<unsigned> standard_error_columns();
// Seconds on a clock that only goes forward.
double seconds_now();
// The bytes still to read of the regular file named, or of standard input for
// nullptr; 0 for a name that is not there (it is named as such, and nothing
// of it read); none for anything else (a pipe, a terminal).
std::optional<std::uint64_t> bytes_to_read(const char* name);
}  // namespace progress_system

class ProgressDisplay {
 public:
  // The run's inputs come to `total_bytes`, if known.
  ProgressDisplay(const ProgressCounts& counts, std::optional<std::uint64_t> total_bytes);
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // Starts redrawing the line, on a thread of its own, if standard error is a
  // terminal (and a thread can be had: if not, the final line still comes).
  void start();
  // The line cleared, so that a message gets a line of its own; and back.
  void pause();
  void resume();
  // The final state: the line drawn once more and ended on a terminal, else
  // written once, as a plain line. The thread is joined.
  void finish();

 private:
  static void run(void* display);
  [[nodiscard]] ProgressState state_now(bool final) const;
  void redraw_locked(bool final);
  void clear_locked();

  const ProgressCounts& counts_;
  const std::optional<std::uint64_t> total_bytes_;
  const std::optional<unsigned> columns_;
  const double started_;
  Mutex mutex_;
  Condition wake_;
  bool paused_ = false;
  bool finished_ = false;
  std::size_t drawn_ = 0;  // characters of the line now on the terminal
  Thread thread_;
};

}  // namespace price::batch
