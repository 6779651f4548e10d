// A stream as a chunk source (a pipe, a terminal, a socket, what follows a
// file's last LF): chunks are filled in turn, each with the carry of the last
// line of the one before, then what comes. Replies that are ready are written
// before any read that would wait, so a coprocess gets each reply as soon as
// it is made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.hpp"
#include "chunk_source.hpp"

namespace price::batch {

// Every line of the source; the last line needs no LF, unless reading failed,
// when a line not read to its end gets no reply.
class StreamSource final : public ChunkSource {
 public:
  explicit StreamSource(ByteSource& source) : source_(source) {}

  [[nodiscard]] bool fills_in_turn() const override { return true; }
  [[nodiscard]] std::uint64_t chunk_count() const override { return chunk_count_; }
  bool fill(Chunk& chunk, ChunkQueue& queue) override;
  bool input_waiting() override { return source_.readable_within(0); }
  void answer_long_line(Chunk& chunk, ChunkQueue& queue) override;

 private:
  // Reads into buffer for the chunk of `sequence`: the bytes read, 0 once the
  // input has ended or failed, or a write has failed. Every reply before the
  // chunk is written before a read that would wait. With `lines_in_hand`
  // (the chunk holds whole lines), a read that would block returns 0 at once
  // instead, so that those lines are answered, and their replies written,
  // before it waits.
  std::size_t read_more(ChunkQueue& queue, std::uint64_t sequence, char* buffer, std::size_t room,
                        bool lines_in_hand);
  // Before a read that would wait: if input comes while replies are still
  // being answered, reading goes on, else every reply is written before the
  // read waits. So a pipe that a fast writer refills does not hold up the
  // threads at every pause.
  bool write_waiting_replies(ChunkQueue& queue, std::uint64_t sequence);
  // The chunk ends the input if it has ended: it is the last.
  void end_if_ended(Chunk& chunk);

  ByteSource& source_;
  std::uint64_t chunk_count_ = UINT64_MAX;
  // The bytes after the last whole line of the last chunk filled, which start
  // the next one.
  const char* carry_ = nullptr;
  std::size_t carry_size_ = 0;
  // Once the input has ended it is not read again: at a terminal that read
  // would wait for more.
  bool ended_ = false;
  // The last read would have blocked: the next waits, once every reply is out.
  bool blocked_ = false;
  int read_error_ = 0;
};

}  // namespace price::batch
