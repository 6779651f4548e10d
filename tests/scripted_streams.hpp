// A source and a sink whose every read and write the test chooses: their sizes,
// pauses where a read would wait, would-block results, and failures at chosen
// bytes. The source also checks the pipeline's promise to a coprocess: at every
// read that would wait, the replies to every line already delivered are out.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_sink.hpp"
#include "byte_source.hpp"
#include "line_reference.hpp"
#include "request_input.hpp"

namespace price::testing {

// A small, fixed generator: the same schedule on every system.
class Schedule {
 public:
  explicit Schedule(std::uint64_t start) : state_(start * 2 + 1) {}
  // A number from 1 to `most`.
  std::size_t next(std::size_t most) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return most <= 1 ? 1 : 1 + static_cast<std::size_t>(state_ % most);
  }

 private:
  std::uint64_t state_;
};

struct ReadPlan {
  std::size_t most = 1;            // each read gives 1 to `most` bytes (`most` if fixed)
  bool fixed = false;              // every read gives `most` bytes, as far as there are
  std::size_t slow_reads = 0;      // the first reads each follow a pause (a slow writer)
  std::size_t pause_every = 0;     // after that, a pause before every n-th read (0: never)
  std::size_t block_every = 0;     // a would-block result before every n-th read (0: never)
  std::size_t fail_at = SIZE_MAX;  // reading fails once this many bytes were given
  std::uint64_t start = 1;
  // The would-block results unforeseen: readable_within says a read would not
  // wait (as when another reader of the pipe took the bytes first).
  bool blocks_unforeseen = false;
};

class ScriptedSource final : public ByteSource {
 public:
  ScriptedSource(std::string_view input, const ReadPlan& plan)
      : input_(input), plan_(plan), sizes_(plan.start) {
    plan_next();
  }

  // Called at every read that would wait, with the bytes given so far.
  void on_wait(std::function<void(std::size_t)> check) { on_wait_ = std::move(check); }

  ReadResult read(char* buffer, std::size_t size) override {
    ++reads_;
    if (finished_) {
      ++reads_after_end_;
      return {ReadStatus::ended, 0, 0};
    }
    if (blocked_) {
      if (!waited_) {
        ++reads_without_wait_;
        return {ReadStatus::would_block, 0, 0};
      }
      blocked_ = waited_ = false;
    } else if (block_next_) {
      block_next_ = false;
      blocked_ = true;
      return {ReadStatus::would_block, 0, 0};
    }
    if (pause_next_) {
      pause_next_ = false;
      waits_checked_++;
      if (on_wait_) {
        on_wait_(given_);
      }
    }
    if (given_ >= plan_.fail_at) {
      finished_ = true;
      return {ReadStatus::failed, 0, ECONNRESET};
    }
    if (given_ == input_.size()) {
      finished_ = true;
      return {ReadStatus::ended, 0, 0};
    }
    std::size_t n = plan_.fixed ? plan_.most : sizes_.next(plan_.most);
    n = std::min({n, size, input_.size() - given_, plan_.fail_at - given_});
    std::copy_n(input_.data() + given_, n, buffer);
    given_ += n;
    plan_next();
    return {ReadStatus::data, n, 0};
  }

  // A pause lasts longer than any wait for input: the writer is slow.
  bool readable_within(int /*milliseconds*/) override {
    return !pause_next_ && ((!block_next_ && !blocked_) || plan_.blocks_unforeseen);
  }

  void wait_readable() override {
    waited_ = true;
    waits_checked_++;
    if (on_wait_) {
      on_wait_(given_);
    }
  }

  [[nodiscard]] std::size_t given() const { return given_; }
  [[nodiscard]] std::size_t reads_after_end() const { return reads_after_end_; }
  [[nodiscard]] std::size_t reads_without_wait() const { return reads_without_wait_; }
  [[nodiscard]] std::size_t waits_checked() const { return waits_checked_; }

 private:
  void plan_next() {
    const std::size_t read = reads_ + 1;  // the number of the next read
    pause_next_ =
        read <= plan_.slow_reads || (plan_.pause_every != 0 && read % plan_.pause_every == 0);
    block_next_ = plan_.block_every != 0 && read % plan_.block_every == 0;
  }

  std::string_view input_;
  ReadPlan plan_;
  Schedule sizes_;
  std::function<void(std::size_t)> on_wait_;
  std::size_t given_ = 0;
  std::size_t reads_ = 0;
  bool pause_next_ = false;
  bool block_next_ = false;
  bool blocked_ = false;
  bool waited_ = false;
  bool finished_ = false;
  std::size_t reads_after_end_ = 0;
  std::size_t reads_without_wait_ = 0;
  std::size_t waits_checked_ = 0;
};

// A regular file as price-batch's input: read in turn from its offset, or at
// chosen offsets from any thread. Each read takes 1 to `most` bytes; every read
// at or after byte `fail_at` fails (EIO), and so does the read at an offset
// numbered `failing_read` (counted from 1) alone. After the read at an offset
// numbered `grow_after`, the file grows by `growth`: written while it is read.
class ScriptedFile final : public RequestInput {
 public:
  explicit ScriptedFile(std::string_view text, std::size_t most = SIZE_MAX,
                        std::size_t fail_at = SIZE_MAX)
      : text_(text), most_(most), fail_at_(fail_at) {}

  void fail_read(std::size_t number) { failing_read_ = number; }
  // Every read at an offset also moves the file's offset past what it read,
  // as ReadFile with an offset does on Windows.
  void move_offset_on_read_at() { reads_at_move_offset_ = true; }
  void grow(std::size_t after_read, std::string_view growth) {
    grow_after_ = after_read;
    growth_ = growth;
  }

  ReadResult read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++reads_at_;
    const ReadResult result = reads_at_ == failing_read_ ? ReadResult{ReadStatus::failed, 0, EIO}
                                                         : read_locked(offset, buffer, size);
    if (reads_at_move_offset_) {
      offset_ = offset + result.size;
    }
    if (reads_at_ == grow_after_) {
      text_ += growth_;
    }
    return result;
  }

  ReadResult read(char* buffer, std::size_t size) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const ReadResult result = read_locked(offset_, buffer, size);
    offset_ += result.size;
    return result;
  }
  bool readable_within(int /*milliseconds*/) override { return true; }
  void wait_readable() override {}

  [[nodiscard]] std::optional<FileSpan> file_span() const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return FileSpan{offset_, text_.size()};
  }
  void seek_to(std::uint64_t offset) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    offset_ = offset;
  }

  [[nodiscard]] std::string text() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }
  [[nodiscard]] std::uint64_t offset() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return offset_;
  }

 private:
  ReadResult read_locked(std::uint64_t offset, char* buffer, std::size_t size) const {
    if (offset >= fail_at_) {
      return {ReadStatus::failed, 0, EIO};
    }
    if (offset >= text_.size()) {
      return {ReadStatus::ended, 0, 0};
    }
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t n = std::min({size, most_, text_.size() - at, fail_at_ - at});
    std::copy_n(text_.data() + at, n, buffer);
    return {ReadStatus::data, n, 0};
  }

  mutable std::mutex mutex_;
  std::string text_;
  std::size_t most_;
  std::size_t fail_at_;
  std::size_t failing_read_ = 0;
  std::size_t grow_after_ = 0;
  std::string growth_;
  std::size_t reads_at_ = 0;
  bool reads_at_move_offset_ = false;
  std::uint64_t offset_ = 0;
};

struct WritePlan {
  std::size_t most = SIZE_MAX;     // each write takes 1 to `most` bytes
  std::size_t block_every = 0;     // a would-block result before every n-th write
  std::size_t fail_at = SIZE_MAX;  // writing fails once this many bytes were taken
  std::uint64_t start = 1;
};

class ScriptedSink final : public ByteSink {
 public:
  explicit ScriptedSink(const WritePlan& plan) : plan_(plan), sizes_(plan.start) {}

  WriteResult write(std::string_view bytes) override {
    ++writes_;
    if (blocked_) {
      if (!waited_) {
        ++writes_without_wait_;
        return {WriteStatus::would_block, 0, 0};
      }
      blocked_ = waited_ = false;
    } else if (plan_.block_every != 0 && writes_ % plan_.block_every == 0) {
      blocked_ = true;
      return {WriteStatus::would_block, 0, 0};
    }
    if (taken_.size() >= plan_.fail_at) {
      writes_after_failure_ += failed_ ? 1 : 0;
      failed_ = true;
      return {WriteStatus::failed, 0, ENOSPC};
    }
    const std::size_t n =
        std::min({bytes.size(), plan_.most == SIZE_MAX ? bytes.size() : sizes_.next(plan_.most),
                  plan_.fail_at - taken_.size()});
    taken_.append(bytes.data(), n);
    return {WriteStatus::written, n, 0};
  }

  void wait_writable() override { waited_ = true; }

  [[nodiscard]] const std::string& taken() const { return taken_; }
  [[nodiscard]] std::size_t writes_without_wait() const { return writes_without_wait_; }
  [[nodiscard]] std::size_t writes_after_failure() const { return writes_after_failure_; }

 private:
  WritePlan plan_;
  Schedule sizes_;
  std::string taken_;
  std::size_t writes_ = 0;
  bool blocked_ = false;
  bool waited_ = false;
  bool failed_ = false;
  std::size_t writes_without_wait_ = 0;
  std::size_t writes_after_failure_ = 0;
};

// The replies to an input, and how many of their bytes belong to the lines
// read to their LF within its first bytes: what must be out before a read
// waits, or after reading failed there.
class ExpectedReplies {
 public:
  explicit ExpectedReplies(std::string_view input) {
    std::size_t line_start = 0;
    for (std::size_t lf = input.find('\n'); lf != std::string_view::npos;
         lf = input.find('\n', line_start)) {
      all_ += line_reply(input.substr(line_start, lf - line_start));
      line_ends_.push_back(lf + 1);
      reply_ends_.push_back(all_.size());
      line_start = lf + 1;
    }
    if (line_start < input.size()) {
      all_ += line_reply(input.substr(line_start));
    }
  }

  // The replies to every line, the last one's too.
  [[nodiscard]] const std::string& all() const { return all_; }

  // The replies to the lines read to their LF within the first `given` bytes.
  [[nodiscard]] std::string_view to_whole_lines(std::size_t given) const {
    const auto after = std::upper_bound(line_ends_.begin(), line_ends_.end(), given);
    const std::size_t lines = static_cast<std::size_t>(after - line_ends_.begin());
    return std::string_view(all_).substr(0, lines == 0 ? 0 : reply_ends_[lines - 1]);
  }

 private:
  std::string all_;
  std::vector<std::size_t> line_ends_;   // after each LF
  std::vector<std::size_t> reply_ends_;  // after the reply to that line
};

}  // namespace price::testing
