// The pieces of the pipeline: which bytes of a file chunk hold its lines,
// writing a chunk's replies and then, once the rest is answered, the lines
// that did not fit, and the one queue that hands chunks to the threads and
// writes them in order.
#include "chunk.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chunk_queue.hpp"
#include "file_source.hpp"
#include "line_reference.hpp"
#include "reply_writer.hpp"
#include "scripted_streams.hpp"

namespace price::batch {
namespace {

struct LinesCase {
  const char* name;
  std::string bytes;
  std::size_t starts_end;
  bool starts_with_line;
  ReadStop stop;
  ChunkLines lines;
};

void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

class ChunkLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ChunkLinesTest, FindsTheLinesThatStartInTheChunkAndEndWithTheirLf) {
  const LinesCase& c = GetParam();
  const ChunkLines lines =
      find_chunk_lines({c.bytes, c.starts_end, c.starts_with_line, c.stop, EIO});
  EXPECT_EQ(lines.begin, c.lines.begin);
  EXPECT_EQ(lines.end, c.lines.end);
  EXPECT_EQ(lines.long_line, c.lines.long_line);
  EXPECT_EQ(lines.read_error, c.lines.read_error);
}

// Bytes as read from the chunk's offset: with `starts_with_line` false, the
// first is the byte before the chunk. Lines start before `starts_end`.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkLinesTest,
    ::testing::Values(
        LinesCase{"first_chunk_whole_lines",
                  "0,1\n2,2\n3,3\n",
                  8,
                  true,
                  ReadStop::input_ended,
                  {0, 8, false, 0}},
        LinesCase{"last_line_read_past_the_chunk",
                  "0,1\n2,2\n3,3\n4,4\n",
                  9,
                  true,
                  ReadStop::room_filled,
                  {0, 12, false, 0}},
        LinesCase{"line_starts_at_the_first_byte",
                  "\n2,2\n3,3\n",
                  6,
                  false,
                  ReadStop::input_ended,
                  {1, 9, false, 0}},
        LinesCase{
            "line_before_goes_on", "x,2\n3,3\n", 5, false, ReadStop::input_ended, {4, 8, false, 0}},
        LinesCase{"lf_on_the_last_start_byte",
                  "0,1\n2,2\n",
                  4,
                  true,
                  ReadStop::input_ended,
                  {0, 4, false, 0}},
        LinesCase{"next_line_starts_at_the_next_chunk",
                  "xxx\n2,2\n",
                  4,
                  false,
                  ReadStop::input_ended,
                  {4, 4, false, 0}},
        LinesCase{
            "no_line_starts", "xxxxxxxx\n", 5, false, ReadStop::input_ended, {0, 0, false, 0}},
        LinesCase{"last_line_without_lf_is_left",
                  "0,1\n2,2\n3,3",
                  10,
                  true,
                  ReadStop::input_ended,
                  {0, 8, false, 0}},
        LinesCase{
            "only_a_line_without_lf", "2,3", 3, true, ReadStop::input_ended, {0, 0, false, 0}},
        LinesCase{"long_line_after_lines",
                  "0,1\n2,33333333",
                  6,
                  true,
                  ReadStop::room_filled,
                  {0, 4, true, 0}},
        LinesCase{"long_line_from_the_first_start",
                  "\n2,33333333",
                  6,
                  false,
                  ReadStop::room_filled,
                  {1, 1, true, 0}},
        LinesCase{"failure_after_the_last_lf",
                  "0,1\n2,2\n3,",
                  10,
                  true,
                  ReadStop::failed,
                  {0, 8, false, EIO}},
        LinesCase{"failure_after_the_lines_is_the_next_chunks",
                  "0,1\n2,2\n",
                  4,
                  true,
                  ReadStop::failed,
                  {0, 4, false, 0}},
        LinesCase{"failure_before_a_start_is_found",
                  "xx",
                  5,
                  false,
                  ReadStop::failed,
                  {0, 0, false, EIO}},
        LinesCase{"failure_before_any_byte", "", 5, true, ReadStop::failed, {0, 0, false, EIO}},
        LinesCase{"shrunk_before_a_start_is_found",
                  "xx",
                  5,
                  false,
                  ReadStop::input_ended,
                  {0, 0, false, 0}}),
    [](const ::testing::TestParamInfo<LinesCase>& param_info) {
      return std::string(param_info.param.name);
    });

constexpr std::size_t kGatheredBytes = 1000;

// The chunks of the store for the lines, one chunk each, taken in turn by
// one thread, answered as far as their reply space holds and finished in
// order through a queue whose writer writes on the sink; a chunk handed back
// is answered on and finished again, as the pipeline answers it. Notes which
// chunks had all their lines answered at first, and whether all were at the
// end.
struct AnsweredInTurn {
  Outcome outcome;
  int error;
  std::vector<bool> whole_at_first;
  bool all_answered_at_end;
};

AnsweredInTurn answer_in_turn(ChunkStore& store, const std::vector<std::string>& lines,
                              ByteSink& sink) {
  ReplyWriter writer(sink);
  writer.start(nullptr, 0);
  ChunkQueue queue(writer_of(writer), kGatheredBytes);
  Chunk chunks[kMaxChunks];
  Chunk* taken[kMaxChunks];
  const unsigned count = static_cast<unsigned>(lines.size());
  for (unsigned i = 0; i < count; ++i) {
    EXPECT_TRUE(store.give(i, chunks[i]));
    queue.add(chunks[i], 0);
  }
  AnsweredInTurn answered{Outcome::answered, 0, {}, true};
  for (unsigned i = 0; i < count; ++i) {
    taken[i] = queue.take_next(0, count, ChunkState::answering);
    EXPECT_NE(taken[i], nullptr);
    EXPECT_LE(lines[i].size(), taken[i]->input_room);
    std::copy(lines[i].begin(), lines[i].end(), taken[i]->input);
    taken[i]->lines_end = lines[i].size();
    answer_rest(*taken[i]);
    answered.whole_at_first.push_back(all_answered(*taken[i]));
  }
  for (unsigned i = 0; i < count; ++i) {
    for (Chunk* chunk = queue.finish(*taken[i]); chunk != nullptr; chunk = queue.finish(*chunk)) {
      answer_rest(*chunk);
    }
    answered.all_answered_at_end = answered.all_answered_at_end && all_answered(*taken[i]);
  }
  answered.outcome = writer.outcome();
  answered.error = writer.error();
  return answered;
}

// Replies that outgrow the chunk's reply space are answered, once the first
// ones are written, and written after them, in order.
TEST(ChunkTest, WritesTheRepliesThatDidNotFitAfterTheOthers) {
  ChunkStore store(8);               // reply space for a few replies only
  const std::string lines(9, '\n');  // the whole input
  testing::ScriptedSink sink({3});
  const AnsweredInTurn answered = answer_in_turn(store, {lines}, sink);
  EXPECT_FALSE(answered.whole_at_first[0]);
  EXPECT_EQ(answered.outcome, Outcome::answered);
  EXPECT_EQ(sink.taken(), testing::line_replies(lines));
  EXPECT_TRUE(answered.all_answered_at_end);
}

// With CR LF each reply is a byte longer: fewer fit at first, and every one
// is still written, in order, ended by CR LF.
TEST(ChunkTest, WritesTheCrLfRepliesThatDidNotFitAfterTheOthers) {
  ChunkStore store(16, LineEnd::crlf);                  // reply space for a few replies only
  const std::string lines = "\n4,-21474836\n\n\n\n\n";  // the longest reply among them
  testing::ScriptedSink sink({3});
  const AnsweredInTurn answered = answer_in_turn(store, {lines}, sink);
  EXPECT_FALSE(answered.whole_at_first[0]);
  EXPECT_EQ(answered.outcome, Outcome::answered);
  EXPECT_EQ(sink.taken(), testing::with_crlf(testing::line_replies(lines)));
  EXPECT_TRUE(answered.all_answered_at_end);
}

TEST(ChunkTest, StopsAtAFailedWrite) {
  ChunkStore store(64);
  const std::string lines = "0,1\n2,2\n";
  testing::WritePlan writes;
  writes.fail_at = 5;
  testing::ScriptedSink sink(writes);
  const AnsweredInTurn answered = answer_in_turn(store, {lines}, sink);
  EXPECT_EQ(answered.outcome, Outcome::write_failed);
  EXPECT_EQ(answered.error, ENOSPC);
  EXPECT_EQ(sink.taken(), testing::line_replies(lines).substr(0, 5));
}

// A sink that gathers: each write takes up to `most` bytes across the pieces.
class GatheringSink final : public ByteSink {
 public:
  explicit GatheringSink(std::size_t most) : most_(most) {}
  WriteResult write(std::string_view bytes) override { return write_gathered(&bytes, 1); }
  WriteResult write_gathered(const std::string_view* pieces, std::size_t count) override {
    ++writes;
    std::size_t size = 0;
    for (std::size_t i = 0; i < count && size < most_; ++i) {
      const std::string_view piece = pieces[i].substr(0, most_ - size);
      taken.append(piece);
      size += piece.size();
    }
    return {WriteStatus::written, size, 0};
  }
  void wait_writable() override {}
  std::string taken;
  std::size_t writes = 0;

 private:
  std::size_t most_;
};

// The replies of several chunks go out in order, those of whole chunks
// gathered, and the lines that did not fit in the middle one after its first
// replies, whether the sink gathers, takes a few bytes a write or one piece
// at a time.
TEST(ChunkTest, WritesTheRepliesOfSeveralChunksInOrder) {
  ChunkStore store(8);  // reply space for a few replies only
  const std::vector<std::string> lines = {"0,1\n", std::string(9, '\n'), "2,2\n4,7\n"};
  const std::string expected = testing::line_replies(lines[0]) + testing::line_replies(lines[1]) +
                               testing::line_replies(lines[2]);
  const auto written = [&](ByteSink& sink) {
    const AnsweredInTurn answered = answer_in_turn(store, lines, sink);
    EXPECT_FALSE(answered.whole_at_first[1]);
    EXPECT_EQ(answered.outcome, Outcome::answered);
    EXPECT_TRUE(answered.all_answered_at_end);
  };
  for (const std::size_t most : {std::size_t{1000}, std::size_t{5}}) {
    GatheringSink sink(most);
    written(sink);
    EXPECT_EQ(sink.taken, expected) << most << " bytes a write";
  }
  testing::ScriptedSink sink({3});
  written(sink);
  EXPECT_EQ(sink.taken(), expected) << "a piece a write";
}

// Records the order in which chunks are written, and which were written
// together.
class RecordingWriter {
 public:
  bool write(Chunk* const* chunks, unsigned count) {
    calls.emplace_back();
    for (unsigned i = 0; i < count; ++i) {
      written.push_back(chunks[i]->sequence);
      calls.back().push_back(chunks[i]->sequence);
      if (chunks[i]->sequence == fail_at) {
        return false;
      }
    }
    return true;
  }
  std::vector<std::uint64_t> written;
  std::vector<std::vector<std::uint64_t>> calls;
  std::uint64_t fail_at = UINT64_MAX;
};

// Answered chunks in turn whose replies come to less than a gathered write
// wait while the next chunk is being answered, and go out with it in one
// call; those that come to enough, or that no chunk being answered follows,
// go out at once.
TEST(ChunkQueueTest, GathersAnsweredChunksIntoOneWrite) {
  RecordingWriter writer;
  ChunkQueue queue(writer_of(writer), kGatheredBytes);
  Chunk chunks[2 * kChunksPerThread];
  for (unsigned i = 0; i < 2 * kChunksPerThread; ++i) {
    queue.add(chunks[i], i / kChunksPerThread);
  }
  const auto answered = [&](Chunk* chunk, std::size_t reply_bytes) {
    ASSERT_NE(chunk, nullptr);
    chunk->replies_size = reply_bytes;
    EXPECT_EQ(queue.finish(*chunk), nullptr);
  };
  using Calls = std::vector<std::vector<std::uint64_t>>;
  Chunk* const first = queue.take_next(0, 5, ChunkState::answering);
  Chunk* const second = queue.take_next(1, 5, ChunkState::answering);
  answered(first, kGatheredBytes / 2);
  EXPECT_EQ(writer.calls, Calls{}) << "the second is being answered";
  answered(second, kGatheredBytes / 2);
  EXPECT_EQ(writer.calls, (Calls{{0, 1}}));
  Chunk* const third = queue.take_next(0, 5, ChunkState::answering);
  Chunk* const fourth = queue.take_next(1, 5, ChunkState::answering);
  answered(third, kGatheredBytes);
  EXPECT_EQ(writer.calls, (Calls{{0, 1}, {2}})) << "enough to write";
  answered(fourth, 0);
  EXPECT_EQ(writer.calls, (Calls{{0, 1}, {2}, {3}})) << "none being answered after it";
  answered(queue.take_next(0, 5, ChunkState::answering), 1);
  EXPECT_EQ(writer.calls, (Calls{{0, 1}, {2}, {3}, {4}}));
  EXPECT_EQ(queue.take_next(1, 5, ChunkState::answering), nullptr);
  EXPECT_EQ(queue.turn(), 5U);
}

// Threads that finish their chunks in any order: the chunks are written in
// sequence order, each once, whichever thread writes them.
TEST(ChunkQueueTest, WritesInSequenceOrderWhateverOrderChunksAreFinished) {
  constexpr unsigned kThreads = 6;
  constexpr std::uint64_t kChunks = 3000;
  RecordingWriter writer;
  ChunkQueue queue(writer_of(writer), kGatheredBytes);
  Chunk chunks[kThreads * kChunksPerThread];
  for (unsigned i = 0; i < kThreads * kChunksPerThread; ++i) {
    queue.add(chunks[i], i / kChunksPerThread);
  }
  std::vector<std::thread> threads;
  for (unsigned owner = 0; owner < kThreads; ++owner) {
    threads.emplace_back([&queue, owner] {
      while (Chunk* const chunk = queue.take_next(owner, kChunks, ChunkState::answering)) {
        if ((chunk->sequence * 7919 + owner) % 5 == 0) {
          std::this_thread::yield();  // finished late, after later ones
        }
        chunk->replies_size = chunk->sequence % 3 * kGatheredBytes / 2;  // some write at once
        EXPECT_EQ(queue.finish(*chunk), nullptr);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  ASSERT_EQ(writer.written.size(), kChunks);
  for (std::uint64_t i = 0; i < kChunks; ++i) {
    ASSERT_EQ(writer.written[i], i);
  }
  EXPECT_EQ(queue.turn(), kChunks);
}

// Chunks filled in turn, as a stream's are, by whichever thread has the turn
// to fill, and answered at once, some of them late: the chunks are written
// in sequence order, each once, whichever thread answers them, and every
// thread that waits for the replies before its chunk goes on.
TEST(ChunkQueueTest, StreamChunksAreWrittenInOrderWhicheverThreadAnswersThem) {
  constexpr unsigned kThreads = 4;
  constexpr std::uint64_t kChunks = 3000;
  constexpr std::string_view kLine = "2,3.4\n";
  RecordingWriter writer;
  ChunkQueue queue(writer_of(writer), kGatheredBytes);
  ChunkStore store(64);
  Chunk chunks[kMaxChunks];
  for (unsigned thread = 0; thread < kThreads; ++thread) {
    ASSERT_TRUE(queue.add_own(store, chunks, thread));
  }
  std::atomic<std::uint64_t> filled{0};
  std::atomic<bool> waits_went_on{true};
  std::vector<std::thread> threads;
  for (unsigned thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      for (;;) {
        queue.wait_fill_turn();
        Chunk* const chunk = queue.take_next(thread, kChunks, ChunkState::filling);
        if (chunk == nullptr) {
          queue.pass_fill_turn();
          return;
        }
        if (chunk->sequence % 7 == 3 && !queue.wait_written(chunk->sequence)) {
          waits_went_on = false;  // as a stream's read that would wait
        }
        std::memcpy(chunk->input, kLine.data(), kLine.size());
        chunk->lines_end = kLine.size();
        ++filled;
        queue.filled(*chunk);
        if ((chunk->sequence * 7919 + thread) % 5 == 0) {
          std::this_thread::yield();  // finished late, after later ones
        }
        answer_rest(*chunk);
        EXPECT_EQ(queue.finish(*chunk), nullptr);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(filled, kChunks);
  EXPECT_TRUE(waits_went_on);
  EXPECT_TRUE(queue.wait_written(kChunks));
  ASSERT_EQ(writer.written.size(), kChunks);
  for (std::uint64_t i = 0; i < kChunks; ++i) {
    ASSERT_EQ(writer.written[i], i);
  }
}

// A failed write stops the queue: nothing after it is written, and every
// waiting thread returns.
TEST(ChunkQueueTest, FailedWriteStopsTheQueue) {
  RecordingWriter writer;
  writer.fail_at = 5;
  ChunkQueue queue(writer_of(writer), kGatheredBytes);
  Chunk chunks[4];
  for (unsigned i = 0; i < 4; ++i) {
    queue.add(chunks[i], i / 2);
  }
  std::vector<std::thread> threads;
  for (unsigned owner = 0; owner < 2; ++owner) {
    threads.emplace_back([&queue, owner] {
      while (Chunk* const chunk = queue.take_next(owner, 100, ChunkState::answering)) {
        EXPECT_EQ(queue.finish(*chunk), nullptr);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_TRUE(queue.stopped());
  EXPECT_EQ(queue.take_next(0, 100, ChunkState::answering), nullptr);
  ASSERT_FALSE(writer.written.empty());
  EXPECT_EQ(writer.written.back(), 5U);
  EXPECT_EQ(writer.written.size(), 6U);
}

}  // namespace
}  // namespace price::batch
