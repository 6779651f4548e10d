#include "progress.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "standard_streams.hpp"

namespace price::batch {
namespace {

// Redrawn at most this often: a few times a second, as pv and zstd do.
constexpr int kRedrawMilliseconds = 250;

// `bytes` in the unit that keeps it below 1024, with three digits at least
// beyond whole bytes: "512 B", "7.25 MiB", "17.9 MiB", "887 MiB".
int format_bytes(char* out, std::size_t room, double bytes) {
  constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  std::size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024;
    ++unit;
  }
  const int decimals = unit == 0 || bytes >= 99.95 ? 0 : bytes >= 9.995 ? 1 : 2;
  return std::snprintf(out, room, "%.*f %s", decimals, bytes, kUnits[unit]);
}

// Whole seconds as h:mm:ss.
int format_duration(char* out, std::size_t room, double seconds) {
  const auto whole = static_cast<std::uint64_t>(std::min(seconds, 3.6e8));
  return std::snprintf(out, room, "%" PRIu64 ":%02u:%02u", whole / 3600,
                       static_cast<unsigned>(whole / 60 % 60), static_cast<unsigned>(whole % 60));
}

}  // namespace

std::size_t format_progress(const ProgressState& state, char* out) {
  std::size_t at = 0;
  // Each piece is appended while it fits; snprintf cuts what does not.
  const auto added = [&](int length) {
    at = std::min(at + static_cast<std::size_t>(std::max(length, 0)), kProgressLineRoom - 1);
  };
  const auto room = [&] { return kProgressLineRoom - at; };
  const auto done = static_cast<double>(state.input_bytes);
  added(format_bytes(out + at, room(), done));
  if (state.total_bytes) {
    const auto total = static_cast<double>(*state.total_bytes);
    added(std::snprintf(out + at, room(), " of "));
    added(format_bytes(out + at, room(), total));
    // Whole percents, rounded down: 100% only when all is done.
    const double percent = total > 0 ? std::floor(std::min(done / total, 1.0) * 100) : 100;
    added(std::snprintf(out + at, room(), "  %.0f%%", percent));
  }
  added(std::snprintf(out + at, room(), "  %" PRIu64 " lines", state.lines));
  if (state.seconds > 0) {
    added(std::snprintf(out + at, room(), "  "));
    added(format_bytes(out + at, room(), done / state.seconds));
    added(std::snprintf(out + at, room(), "/s"));
  }
  if (state.final) {
    added(std::snprintf(out + at, room(), "  in %.2f s", state.seconds));
  } else if (state.total_bytes && state.seconds > 0 && done > 0 &&
             *state.total_bytes > state.input_bytes) {
    // Rounded up: "0:00:00 left" would say it is done.
    const double left = std::ceil(static_cast<double>(*state.total_bytes - state.input_bytes) /
                                  (done / state.seconds));
    added(std::snprintf(out + at, room(), "  "));
    added(format_duration(out + at, room(), left));
    added(std::snprintf(out + at, room(), " left"));
  }
  return at;
}

ProgressDisplay::ProgressDisplay(const ProgressCounts& counts,
                                 std::optional<std::uint64_t> total_bytes)
    : counts_(counts),
      total_bytes_(total_bytes),
      columns_(progress_system::standard_error_columns()),
      started_(progress_system::seconds_now()) {}

ProgressDisplay::~ProgressDisplay() { finish(); }

void ProgressDisplay::start() {
  if (columns_) {
    static_cast<void>(thread_.start(run, this));
  }
}

void ProgressDisplay::run(void* display) {
  auto& self = *static_cast<ProgressDisplay*>(display);
  const Lock lock(self.mutex_);
  while (!self.finished_) {
    if (!self.paused_) {
      self.redraw_locked(false);
    }
    self.wake_.wait_for(self.mutex_, kRedrawMilliseconds);
  }
}

ProgressState ProgressDisplay::state_now(bool final) const {
  ProgressState state;
  state.input_bytes = counts_.input_bytes.load(std::memory_order_relaxed);
  state.total_bytes = total_bytes_;
  state.lines = counts_.lines.load(std::memory_order_relaxed);
  state.seconds = progress_system::seconds_now() - started_;
  state.final = final;
  return state;
}

void ProgressDisplay::redraw_locked(bool final) {
  const ProgressState state = state_now(final);
  // A carriage return, the line, and spaces over what is left of the last
  // one: no control sequence, so that every console shows it alike. The line
  // stops short of the last column, where a terminal would wrap.
  char line[kProgressLineRoom + 2 + kProgressLineRoom];
  std::size_t length = format_progress(state, line + 1);
  if (columns_ && *columns_ > 1) {
    length = std::min<std::size_t>(length, *columns_ - 1);
  }
  line[0] = '\r';
  std::size_t end = 1 + length;
  for (std::size_t i = length; i < drawn_; ++i) {
    line[end++] = ' ';
  }
  if (final) {
    line[end++] = '\n';
  }
  price::write_standard_error(std::string_view(line, end));
  drawn_ = final ? 0 : length;
}

void ProgressDisplay::clear_locked() {
  if (drawn_ == 0) {
    return;
  }
  char line[2 + kProgressLineRoom];
  std::size_t end = 0;
  line[end++] = '\r';
  for (std::size_t i = 0; i < drawn_; ++i) {
    line[end++] = ' ';
  }
  line[end++] = '\r';
  price::write_standard_error(std::string_view(line, end));
  drawn_ = 0;
}

void ProgressDisplay::pause() {
  const Lock lock(mutex_);
  paused_ = true;
  clear_locked();
}

void ProgressDisplay::resume() {
  const Lock lock(mutex_);
  paused_ = false;
  wake_.notify_all();
}

void ProgressDisplay::finish() {
  {
    const Lock lock(mutex_);
    if (finished_) {
      return;
    }
    finished_ = true;
    wake_.notify_all();
  }
  thread_.join();
  const Lock lock(mutex_);
  if (columns_) {
    redraw_locked(true);
    return;
  }
  // Not a terminal: the final state alone, as a line of its own.
  char line[sizeof "price-batch: " + kProgressLineRoom + 1] = "price-batch: ";
  std::size_t end = sizeof "price-batch: " - 1;
  end += format_progress(state_now(true), line + end);
  line[end++] = '\n';
  price::write_standard_error(std::string_view(line, end));
}

}  // namespace price::batch
