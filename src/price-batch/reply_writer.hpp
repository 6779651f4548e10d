// The queue's writer: it writes the replies of the chunks in turn, those of
// whole chunks gathered into one write, and keeps how the run ends. It only
// writes: every reply was made by the thread that held its chunk. Where the
// input is a file, its offset follows the lines whose replies are out, once
// a write call, so that whoever watches it sees the progress, and a run that
// stops leaves it after the last line answered and written.
#pragma once

#include <cstdint>

#include "byte_sink.hpp"
#include "chunk.hpp"
#include "pipeline_options.hpp"
#include "request_input.hpp"

namespace price::batch {

class ReplyWriter {
 public:
  explicit ReplyWriter(ByteSink& sink) : sink_(sink) {}
  ReplyWriter(const ReplyWriter&) = delete;
  ReplyWriter& operator=(const ReplyWriter&) = delete;

  // Starts a run; the offset of `file`, if given, follows the replies written
  // from `resume_at`, where the run's lines start.
  void start(RequestInput* file, std::uint64_t resume_at);
  // Writes the chunks' replies in order: false once a write failed, or a
  // chunk's reading did (after its replies), and then none after it.
  bool write(Chunk* const* chunks, unsigned count);

  [[nodiscard]] Outcome outcome() const { return outcome_; }
  [[nodiscard]] int error() const { return error_; }
  // Just after the LF of the last line whose reply is out.
  [[nodiscard]] std::uint64_t resume_at() const { return resume_at_; }

 private:
  // Moves the file's offset to resume_at, where it is not already.
  void show_progress();
  bool fail(Outcome outcome, int error);

  ByteSink& sink_;
  RequestInput* file_ = nullptr;
  // Written by the thread that writes, one at a time; read once all are joined.
  Outcome outcome_ = Outcome::answered;
  int error_ = 0;
  std::uint64_t resume_at_ = 0;
  std::uint64_t shown_at_ = 0;  // the file's offset, as this writer last set it
};

}  // namespace price::batch
