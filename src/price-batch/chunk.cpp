#include "chunk.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "line_replies.hpp"
#include "reply.hpp"

namespace price::batch {

ChunkStore::ChunkStore(std::size_t chunk_bytes, LineEnd line_end,
                       std::atomic<std::uint64_t>* lines_answered)
    : chunk_bytes_(chunk_bytes),
      input_room_(chunk_bytes + chunk_bytes / 16 + 1),
      reply_room_(std::max(4 * chunk_bytes, 2 * kReplyRoom)),
      line_end_(line_end),
      lines_answered_(lines_answered) {}

ChunkStore::~ChunkStore() {
  for (char* const memory : memory_) {
    std::free(memory);
  }
}

bool ChunkStore::give(unsigned index, Chunk& chunk) {
  char*& memory = memory_[index];
  if (memory == nullptr) {
    // Only the pages a chunk's bytes and replies touch are ever made resident.
    memory = static_cast<char*>(std::malloc(input_room_ + reply_room_));
    if (memory == nullptr) {
      return false;
    }
  }
  chunk.input = memory;
  chunk.input_room = input_room_;
  chunk.replies = memory + input_room_;
  chunk.reply_room = reply_room_;
  chunk.line_end = line_end_;
  chunk.lines_answered = lines_answered_;
  return true;
}

void start_chunk(Chunk& chunk, std::uint64_t sequence) {
  chunk.sequence = sequence;
  chunk.lines_begin = 0;
  chunk.lines_end = 0;
  chunk.replies_size = 0;
  chunk.long_line = LongLine::none;
  chunk.has_lines = false;
  chunk.read_error = 0;
}

namespace {

// The LFs of the bytes, counted a block at a time into one byte (at most 255),
// which the compiler does 16 or 32 bytes at a time: a block of 224 is 14 or 7 such.
std::size_t count_line_ends(const char* bytes, std::size_t size) {
  std::size_t line_ends = 0;
  while (size > 0) {
    const std::size_t block = std::min<std::size_t>(size, 224);
    unsigned char in_block = 0;
    for (std::size_t i = 0; i < block; ++i) {
      in_block = static_cast<unsigned char>(in_block + (bytes[i] == '\n' ? 1 : 0));
    }
    line_ends += in_block;
    bytes += block;
    size -= block;
  }
  return line_ends;
}

// A line for each reply: counted over the replies just made, still in this
// thread's cache, and only when asked (--progress), so that a run without it
// does not pay for it; out of the line, so that the loop of the replies stays
// as it is.
[[gnu::noinline]] void count_reply_lines(const Chunk& chunk, const char* replies, const char* end) {
  count_answered(chunk, count_line_ends(replies, static_cast<std::size_t>(end - replies)));
}

}  // namespace

void answer_rest(Chunk& chunk) {
  char* const out = chunk.replies + chunk.replies_size;
  const LinesReplied answered = reply_to_lines(
      std::string_view(chunk.input + chunk.lines_begin, chunk.lines_end - chunk.lines_begin), out,
      chunk.reply_room - chunk.replies_size, chunk.line_end);
  chunk.lines_begin += answered.text_used;
  chunk.replies_size = static_cast<std::size_t>(answered.out_end - chunk.replies);
  if (chunk.lines_answered != nullptr) {
    count_reply_lines(chunk, out, answered.out_end);
  }
}

}  // namespace price::batch
