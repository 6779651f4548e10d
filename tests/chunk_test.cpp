// The pieces both pipelines share: which bytes of a file chunk hold its
// lines, writing a chunk's replies and the lines that did not fit, and the
// one queue that hands chunks to the threads and writes them in order.
#include "chunk.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chunk_queue.hpp"
#include "file_chunk.hpp"
#include "line_reference.hpp"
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

// A chunk of the store that holds the lines, answered as far as its reply
// space holds.
Chunk answered_chunk(ChunkStore& store, const std::string& lines, unsigned index = 0) {
  Chunk chunk;
  EXPECT_TRUE(store.give(index, chunk));
  EXPECT_LE(lines.size(), chunk.input_room);
  std::copy(lines.begin(), lines.end(), chunk.input);
  start_chunk(chunk, 0);
  chunk.lines_end = lines.size();
  answer_rest(chunk);
  return chunk;
}

// Replies that outgrow the chunk's reply space are answered and written
// after the first ones, in order.
TEST(ChunkTest, WritesTheRepliesThatDidNotFitAfterTheOthers) {
  ChunkStore store(8);               // reply space for a few replies only
  const std::string lines(9, '\n');  // the whole input
  Chunk chunk = answered_chunk(store, lines);
  EXPECT_FALSE(all_answered(chunk));
  testing::ScriptedSink sink({3});
  EXPECT_EQ(write_replies(chunk, sink), 0);
  EXPECT_EQ(sink.taken(), testing::line_replies(lines));
  EXPECT_TRUE(all_answered(chunk));
}

// With CR LF each reply is a byte longer: fewer fit at first, and every one
// is still written, in order, ended by CR LF.
TEST(ChunkTest, WritesTheCrLfRepliesThatDidNotFitAfterTheOthers) {
  ChunkStore store(16, LineEnd::crlf);                  // reply space for a few replies only
  const std::string lines = "\n4,-21474836\n\n\n\n\n";  // the longest reply among them
  Chunk chunk = answered_chunk(store, lines);
  EXPECT_FALSE(all_answered(chunk));
  testing::ScriptedSink sink({3});
  EXPECT_EQ(write_replies(chunk, sink), 0);
  EXPECT_EQ(sink.taken(), testing::with_crlf(testing::line_replies(lines)));
  EXPECT_TRUE(all_answered(chunk));
}

TEST(ChunkTest, StopsAtAFailedWrite) {
  ChunkStore store(64);
  const std::string lines = "0,1\n2,2\n";
  Chunk chunk = answered_chunk(store, lines);
  testing::WritePlan writes;
  writes.fail_at = 5;
  testing::ScriptedSink sink(writes);
  EXPECT_EQ(write_replies(chunk, sink), ENOSPC);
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
  const std::string lines[] = {"0,1\n", std::string(9, '\n'), "2,2\n4,7\n"};
  const std::string expected = testing::line_replies(lines[0]) + testing::line_replies(lines[1]) +
                               testing::line_replies(lines[2]);
  const auto written = [&](ByteSink& sink) {
    Chunk chunks[3];
    Chunk* in_order[3];
    for (unsigned i = 0; i < 3; ++i) {
      chunks[i] = answered_chunk(store, lines[i], i);
      in_order[i] = &chunks[i];
    }
    EXPECT_FALSE(all_answered(chunks[1]));
    EXPECT_EQ(write_replies(in_order, 3, sink), 0);
    EXPECT_TRUE(all_answered(chunks[1]));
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

constexpr std::size_t kGatheredBytes = 1000;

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
    queue.finish(*chunk);
  };
  using Calls = std::vector<std::vector<std::uint64_t>>;
  Chunk* const first = queue.take_next(0, 5);
  Chunk* const second = queue.take_next(1, 5);
  answered(first, kGatheredBytes / 2);
  EXPECT_EQ(writer.calls, Calls{}) << "the second is being answered";
  answered(second, kGatheredBytes / 2);
  EXPECT_EQ(writer.calls, (Calls{{0, 1}}));
  Chunk* const third = queue.take_next(0, 5);
  Chunk* const fourth = queue.take_next(1, 5);
  answered(third, kGatheredBytes);
  EXPECT_EQ(writer.calls, (Calls{{0, 1}, {2}})) << "enough to write";
  answered(fourth, 0);
  EXPECT_EQ(writer.calls, (Calls{{0, 1}, {2}, {3}})) << "none being answered after it";
  answered(queue.take_next(0, 5), 1);
  EXPECT_EQ(writer.calls, (Calls{{0, 1}, {2}, {3}, {4}}));
  EXPECT_EQ(queue.take_next(1, 5), nullptr);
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
      while (Chunk* const chunk = queue.take_next(owner, kChunks)) {
        if ((chunk->sequence * 7919 + owner) % 5 == 0) {
          std::this_thread::yield();  // finished late, after later ones
        }
        chunk->replies_size = chunk->sequence % 3 * kGatheredBytes / 2;  // some write at once
        queue.finish(*chunk);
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

// A stream's reading thread fills chunks that workers take, some of them
// late, and answers ready ones itself while it waits for a free chunk: the
// chunks are written in sequence order, each once, whichever thread answers
// them.
TEST(ChunkQueueTest, StreamChunksAreWrittenInOrderWhicheverThreadAnswersThem) {
  constexpr unsigned kWorkers = 3;
  constexpr std::uint64_t kChunks = 3000;
  constexpr std::string_view kLine = "2,3.4\n";
  RecordingWriter writer;
  ChunkQueue queue(writer_of(writer), kGatheredBytes);
  ChunkStore store(64);
  Chunk chunks[kMaxChunks];
  for (unsigned thread = 0; thread < kWorkers; ++thread) {
    ASSERT_TRUE(queue.add_own(store, chunks, thread));
  }
  std::vector<std::thread> workers;
  for (unsigned worker = 0; worker < kWorkers; ++worker) {
    workers.emplace_back([&queue, worker] {
      while (Chunk* const chunk = queue.take_ready()) {
        if ((chunk->sequence * 7919 + worker) % 5 == 0) {
          std::this_thread::yield();  // finished late, after later ones
        }
        answer_rest(*chunk);
        queue.finish(*chunk);
      }
    });
  }
  std::uint64_t filled = 0;
  for (; filled < kChunks; ++filled) {
    Chunk* const chunk = queue.start_filling(filled);
    if (chunk == nullptr) {
      break;
    }
    std::memcpy(chunk->input, kLine.data(), kLine.size());
    chunk->lines_end = kLine.size();
    queue.make_ready(*chunk);
  }
  const bool written = queue.wait_written(kChunks);
  queue.stop();
  for (std::thread& thread : workers) {
    thread.join();
  }
  EXPECT_EQ(filled, kChunks);
  EXPECT_TRUE(written);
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
      while (Chunk* const chunk = queue.take_next(owner, 100)) {
        queue.finish(*chunk);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_TRUE(queue.stopped());
  EXPECT_EQ(queue.take_next(0, 100), nullptr);
  ASSERT_FALSE(writer.written.empty());
  EXPECT_EQ(writer.written.back(), 5U);
  EXPECT_EQ(writer.written.size(), 6U);
}

}  // namespace
}  // namespace price::batch
