// The line pipelines driven with chosen read sizes, pauses, would-block results
// and failures, at chunk sizes that reach long lines, chunk boundaries and
// full reply space in a few hundred bytes, on 1 to 16 threads: a stream, a
// regular file read at offsets, and the two in turn, as price-batch reads its
// input.
#include "pipeline.hpp"

#include "chunk.hpp"
#include "requests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "line_reference.hpp"
#include "request_generator.hpp"
#include "scripted_streams.hpp"

namespace price::batch {
namespace {

using testing::ExpectedReplies;
using testing::line_replies;
using testing::ReadPlan;
using testing::ScriptedFile;
using testing::ScriptedSink;
using testing::ScriptedSource;
using testing::WritePlan;

// Generated requests, with runs of empty lines (whose replies outgrow their
// chunk's reply space) and lines several times longer than a small chunk.
std::string generated_lines(std::uint64_t start, int count) {
  testing::RequestGenerator generator(start);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += generator.request();
    text += i % 5 == 4 ? "\r\n" : "\n";
    if (i % 97 == 13) {
      text += std::string(40, '\n');
    }
    if (i % 61 == 7) {
      text += "2," + std::string(static_cast<std::size_t>(200 + i % 300), '1') + "\n";
    }
    if (i % 89 == 3) {
      text += std::string(static_cast<std::size_t>(300 + i % 50), ' ') + "0,1\n";
    }
  }
  return text + "4,17.25";  // the last line without its LF
}

struct PipelineRun {
  PipelineResult result;
  std::string output;
  std::size_t reads_after_end;
  std::size_t waits_checked;
};

// Answers input through the pipeline and checks, at every read that would
// wait, that every line delivered so far has its reply out.
PipelineRun run_pipeline(std::string_view input, const PipelineOptions& options,
                         const ReadPlan& reads, const WritePlan& writes = {}) {
  ScriptedSource source(input, reads);
  ScriptedSink sink(writes);
  const ExpectedReplies expected(input);
  int late = 0;
  source.on_wait([&](std::size_t given) {
    // Their size here; their bytes once the run is over.
    if (late < 3 && sink.taken().size() != expected.to_whole_lines(given).size()) {
      ++late;
      ADD_FAILURE() << "a read waits at byte " << given << " with " << sink.taken().size()
                    << " reply bytes out of " << expected.to_whole_lines(given).size();
    }
  });
  ChunkStore store(options.chunk_bytes);
  const PipelineResult result = answer_stream(source, sink, options, store);
  EXPECT_EQ(source.reads_without_wait(), 0U) << "read again after would-block without waiting";
  EXPECT_EQ(sink.writes_without_wait(), 0U) << "wrote again after would-block without waiting";
  EXPECT_EQ(sink.writes_after_failure(), 0U) << "wrote again after a failed write";
  return {result, sink.taken(), source.reads_after_end(), source.waits_checked()};
}

struct Arrival {
  const char* name;
  ReadPlan reads;
  WritePlan writes;
};

void PrintTo(const Arrival& arrival, std::ostream* out) { *out << arrival.name; }

// Every way of arriving, at every thread count and chunk size.
const Arrival kArrivals[] = {
    {"whole_chunks", ReadPlan{1 << 20, true}, {}},
    {"one_byte_reads", ReadPlan{1, true}, {}},
    {"random_reads", ReadPlan{97, false, 0, 0, 0, SIZE_MAX, 3}, {}},
    // A writer that starts slowly, then floods: the threads start part-way.
    {"slow_then_flood", ReadPlan{1 << 20, false, 40, 0, 0, SIZE_MAX, 5}, {}},
    {"pauses", ReadPlan{300, false, 0, 7, 0, SIZE_MAX, 11}, {}},
    {"would_block_reads", ReadPlan{200, false, 0, 0, 3, SIZE_MAX, 13}, {}},
    {"unforeseen_would_block_reads", ReadPlan{200, false, 0, 0, 3, SIZE_MAX, 29, true}, {}},
    {"partial_writes", ReadPlan{1 << 20, true}, WritePlan{7, 0, SIZE_MAX, 17}},
    {"would_block_writes", ReadPlan{500, false, 0, 0, 0, SIZE_MAX, 19},
     WritePlan{100, 2, SIZE_MAX, 23}},
};

struct Shape {
  unsigned threads;
  std::size_t chunk_bytes;
};

class ArrivalTest : public ::testing::TestWithParam<Arrival> {};

TEST_P(ArrivalTest, EveryReplyInOrderAtEveryThreadCountAndChunkSize) {
  const std::string input = generated_lines(20261222, 1500);
  const std::string expected = line_replies(input);
  for (const Shape shape : {Shape{1, 64}, Shape{2, 61}, Shape{3, 256}, Shape{4, 8}, Shape{16, 128},
                            Shape{16, 4096}, Shape{7, 65536}}) {
    const PipelineRun run = run_pipeline(input, PipelineOptions{shape.threads, shape.chunk_bytes},
                                         GetParam().reads, GetParam().writes);
    EXPECT_EQ(run.result.outcome, Outcome::answered);
    EXPECT_TRUE(run.output == expected)
        << shape.threads << " threads, chunks of " << shape.chunk_bytes << ": " << run.output.size()
        << " reply bytes instead of " << expected.size();
    EXPECT_EQ(run.reads_after_end, 0U) << "read again after the end of input";
  }
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ArrivalTest, ::testing::ValuesIn(kArrivals),
                         [](const ::testing::TestParamInfo<Arrival>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A line longer than a chunk, short lines, and another long one: one reply
// each, and the lines after a long one framed as they were.
TEST(LongLineTest, LinesAfterALongLineKeepTheirFraming) {
  const std::string long_area = "7,1" + std::string(700, 'x') + "\n";
  const std::string long_quantity = "2," + std::string(700, '1') + "\n";
  std::string input = long_area;
  for (int i = 0; i < 100; ++i) {
    input += "2,3.4\n";
  }
  input += long_quantity + "0,1\n" + std::string(900, ' ') + "3,2";
  for (const unsigned threads : {1U, 4U}) {
    for (const std::size_t read_size : {std::size_t{1}, std::size_t{64}, std::size_t{5000}}) {
      const PipelineRun run =
          run_pipeline(input, PipelineOptions{threads, 64}, ReadPlan{read_size, true});
      EXPECT_EQ(run.result.outcome, Outcome::answered);
      EXPECT_EQ(run.output, line_replies(input)) << threads << " threads, reads of " << read_size;
      EXPECT_EQ(run.reads_after_end, 0U);
    }
  }
}

// Typed at a terminal: a request, then the end of input, which is never read
// again, after a long line too.
TEST(LongLineTest, EndOfInputAfterALongLineIsReadOnce) {
  const std::string input = "2,3.4" + std::string(200, ' ');
  const PipelineRun run = run_pipeline(input, PipelineOptions{1, 32}, ReadPlan{50, true, 100});
  EXPECT_EQ(run.result.outcome, Outcome::answered);
  EXPECT_EQ(run.output, "Price: 30.00\n");
  EXPECT_EQ(run.reads_after_end, 0U);
}

// A read that fails: every line read to its LF is answered, in order; the line
// it cut short gets no reply, whether it was short or longer than a chunk.
TEST(ReadFailureTest, AnswersEveryWholeLineAndNoFragment) {
  const std::string input = "0,1\n4,5.5\n\n2," + std::string(150, '3') + "\n7,1\n" +
                            std::string(100, ' ') + "2,3.4\n1,1e1\n";
  for (const Shape shape : {Shape{1, 16}, Shape{1, 64}, Shape{3, 32}, Shape{16, 4096}}) {
    for (std::size_t fail_at = 0; fail_at <= input.size(); ++fail_at) {
      for (const std::size_t read_size : {std::size_t{1}, std::size_t{9}}) {
        ReadPlan reads{read_size, true};
        reads.fail_at = fail_at;
        const PipelineRun run =
            run_pipeline(input, PipelineOptions{shape.threads, shape.chunk_bytes}, reads);
        ASSERT_EQ(run.result.outcome, Outcome::read_failed)
            << "failing at byte " << fail_at << ", chunks of " << shape.chunk_bytes;
        EXPECT_EQ(run.result.error, ECONNRESET);
        ASSERT_EQ(run.output, ExpectedReplies(input).to_whole_lines(fail_at))
            << "failing at byte " << fail_at << ", chunks of " << shape.chunk_bytes << ", reads of "
            << read_size;
        EXPECT_EQ(run.reads_after_end, 0U);
      }
    }
  }
}

// What a run of either pipeline gave.
struct Stopped {
  Outcome outcome;
  int error;
  std::string output;
};

// A write that fails stops the pipeline with its error; nothing is written
// after it, and what was written is the start of the replies. `run(input,
// threads, writes)` answers the input with writes that fail as planned.
template <typename Run>
void expect_stop_at_failed_write(const Run& run) {
  const std::string input = generated_lines(7, 300);
  const std::string expected = line_replies(input);
  for (const unsigned threads : {1U, 5U}) {
    for (const std::size_t fail_at : {std::size_t{0}, std::size_t{1}, std::size_t{777},
                                      expected.size() / 2, expected.size() - 1}) {
      WritePlan writes{13};
      writes.fail_at = fail_at;
      const Stopped stopped = run(input, threads, writes);
      EXPECT_EQ(stopped.outcome, Outcome::write_failed) << "failing at byte " << fail_at;
      EXPECT_EQ(stopped.error, ENOSPC);
      EXPECT_EQ(stopped.output, expected.substr(0, fail_at));
    }
  }
}

TEST(WriteFailureTest, StopsAtTheFailedWrite) {
  expect_stop_at_failed_write(
      [](const std::string& input, unsigned threads, const WritePlan& writes) {
        const PipelineRun run =
            run_pipeline(input, PipelineOptions{threads, 128}, ReadPlan{64, true}, writes);
        return Stopped{run.result.outcome, run.result.error, run.output};
      });
}

// Gives its input a whole chunk or more a read, and every other read would
// block, unforeseen; counts the waits for input once `stopped` is set.
class AlternatelyBlockingSource final : public ByteSource {
 public:
  AlternatelyBlockingSource(std::string_view input, const std::atomic<bool>& stopped)
      : input_(input), stopped_(stopped) {}
  ReadResult read(char* buffer, std::size_t size) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (next_blocks_) {
      next_blocks_ = false;
      blocked_ = true;
      blocked_once_.notify_all();
      return {ReadStatus::would_block, 0, 0};
    }
    if (given_ == input_.size()) {
      return {ReadStatus::ended, 0, 0};
    }
    const std::size_t n = std::min(size, input_.size() - given_);
    std::copy_n(input_.data() + given_, n, buffer);
    given_ += n;
    next_blocks_ = true;
    return {ReadStatus::data, n, 0};
  }
  bool readable_within(int /*milliseconds*/) override { return true; }
  void wait_readable() override { waits_after_stop += stopped_ ? 1 : 0; }
  // Until a read would have blocked, or a while at most, so that the caller
  // goes on either way.
  void await_block() {
    std::unique_lock<std::mutex> lock(mutex_);
    blocked_once_.wait_for(lock, std::chrono::seconds(2), [this] { return blocked_; });
  }
  std::atomic<std::size_t> waits_after_stop{0};

 private:
  std::mutex mutex_;
  std::condition_variable blocked_once_;
  std::string_view input_;
  const std::atomic<bool>& stopped_;
  std::size_t given_ = 0;
  bool next_blocks_ = false;
  bool blocked_ = false;
};

// Its first write fails, once a read has met a pause in the input: a thread
// that fills the next chunk then waits for the replies before it.
class FailingAfterABlockSink final : public ByteSink {
 public:
  explicit FailingAfterABlockSink(AlternatelyBlockingSource& source, std::atomic<bool>& failed)
      : source_(source), failed_(failed) {}
  WriteResult write(std::string_view /*bytes*/) override {
    source_.await_block();
    failed_ = true;
    return {WriteStatus::failed, 0, ENOSPC};
  }
  void wait_writable() override {}

 private:
  AlternatelyBlockingSource& source_;
  std::atomic<bool>& failed_;
};

// Once a write has failed, no read waits for input: at a terminal or a pipe
// whose writer waits for the replies first, that wait would never end.
TEST(WriteFailureTest, NoReadWaitsForInputAfterAFailedWrite) {
  const std::string input = generated_lines(97, 400);
  for (const unsigned threads : {2U, 4U, 16U}) {
    std::atomic<bool> failed{false};
    AlternatelyBlockingSource source(input, failed);
    FailingAfterABlockSink sink(source, failed);
    ChunkStore store(128);
    const PipelineResult result = answer_stream(source, sink, PipelineOptions{threads, 128}, store);
    EXPECT_EQ(result.outcome, Outcome::write_failed);
    EXPECT_EQ(source.waits_after_stop.load(), 0U) << threads << " threads";
  }
}

// An input that ends at once, and the end of input without a line.
TEST(EmptyInputTest, NoLinesNoReplies) {
  for (const unsigned threads : {1U, 16U}) {
    const PipelineRun run = run_pipeline("", PipelineOptions{threads, 64}, ReadPlan{1, true});
    EXPECT_EQ(run.result.outcome, Outcome::answered);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.reads_after_end, 0U);
  }
}

// A regular file, read at offsets by every thread at once.
struct FileRun {
  FileAnswered answered;
  std::string output;
};

FileRun run_file(std::string_view text, FileRange range, const PipelineOptions& options,
                 std::size_t most_read = SIZE_MAX, std::size_t fail_at = SIZE_MAX,
                 const WritePlan& writes = {}) {
  ScriptedFile file(text, most_read, fail_at);
  ScriptedSink sink(writes);
  ChunkStore store(options.chunk_bytes);
  const FileAnswered answered = answer_file(file, range, sink, options, store);
  EXPECT_EQ(sink.writes_after_failure(), 0U) << "wrote again after a failed write";
  return {answered, sink.taken()};
}

// Just after the last LF of the text, or 0.
std::size_t after_last_lf(std::string_view text) {
  const std::size_t lf = text.rfind('\n');
  return lf == std::string_view::npos ? 0 : lf + 1;
}

const std::string kLastLineWithoutLf = "2,3.4";

// Every reply, in order, whatever the threads, the chunk size (so that lines
// cross chunks, span several or fill one) and the read sizes, up to the last
// LF: what follows it is left to be read in turn.
TEST(FileTest, EveryReplyInOrderAtEveryThreadCountAndChunkSize) {
  const std::string generated = generated_lines(3, 600);
  for (const std::string& text : {generated, std::string("\n\n\n"), kLastLineWithoutLf,
                                  std::string(500, '9') + "\n0,1\n" + std::string(300, ' ')}) {
    const std::string expected(ExpectedReplies(text).to_whole_lines(text.size()));
    for (const Shape shape :
         {Shape{1, 8}, Shape{2, 13}, Shape{3, 100}, Shape{8, 64}, Shape{16, 4096}}) {
      for (const std::size_t most_read : {std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
        const FileRun run = run_file(text, {0, text.size()},
                                     PipelineOptions{shape.threads, shape.chunk_bytes}, most_read);
        ASSERT_EQ(run.answered.result.outcome, Outcome::answered);
        ASSERT_EQ(run.output, expected)
            << shape.threads << " threads, chunks of " << shape.chunk_bytes << ", reads of "
            << most_read << " bytes, " << text.size() << " bytes of text";
        EXPECT_EQ(run.answered.resume_at, after_last_lf(text));
      }
    }
  }
}

// The lines that start in the range and end with their LF in it, each read to
// its LF however long; reading in turn then goes on after the last of them.
TEST(FileTest, AnswersTheLinesThatStartAndEndInTheRange) {
  const std::string long_line = "3," + std::string(40, '3') + "\n";
  const std::string text = "0,1\n2,2\n" + long_line + "4,4\n";
  const std::size_t long_line_end = 8 + long_line.size();
  struct Range {
    FileRange range;
    std::string answered;
    std::uint64_t resume_at;
  };
  for (const Range& range : {Range{{4, 10}, "2,2\n", 8}, Range{{4, long_line_end - 1}, "2,2\n", 8},
                             Range{{4, long_line_end}, "2,2\n" + long_line, long_line_end},
                             Range{{8, long_line_end + 2}, long_line, long_line_end}}) {
    for (const Shape shape : {Shape{1, 4}, Shape{4, 3}, Shape{2, 64}, Shape{3, 1}}) {
      const FileRun run =
          run_file(text, range.range, PipelineOptions{shape.threads, shape.chunk_bytes});
      ASSERT_EQ(run.answered.result.outcome, Outcome::answered);
      EXPECT_EQ(run.output, line_replies(range.answered))
          << "range " << range.range.begin << " to " << range.range.end << ", chunks of "
          << shape.chunk_bytes;
      EXPECT_EQ(run.answered.resume_at, range.resume_at);
    }
  }
  // A range beyond the end of a file that has shrunk: its lines, up to its end.
  const FileRun shrunk = run_file(text, {0, text.size() + 40}, PipelineOptions{3, 8});
  ASSERT_EQ(shrunk.answered.result.outcome, Outcome::answered);
  EXPECT_EQ(shrunk.output, line_replies(text));
  EXPECT_EQ(shrunk.answered.resume_at, text.size());
}

// A read that fails: every line read to its LF before the failure is
// answered, in order, and none after it.
TEST(FileTest, AnswersEveryWholeLineBeforeAFailedRead) {
  const std::string input = "0,1\n4,5.5\n\n2," + std::string(150, '3') + "\n7,1\n" +
                            std::string(100, ' ') + "2,3.4\n1,1e1\n";
  for (const Shape shape : {Shape{1, 16}, Shape{3, 8}, Shape{4, 32}, Shape{16, 4096}}) {
    for (std::size_t fail_at = 0; fail_at < input.size(); ++fail_at) {
      const FileRun run = run_file(input, {0, input.size()},
                                   PipelineOptions{shape.threads, shape.chunk_bytes}, 9, fail_at);
      ASSERT_EQ(run.answered.result.outcome, Outcome::read_failed)
          << "failing at byte " << fail_at << ", chunks of " << shape.chunk_bytes;
      EXPECT_EQ(run.answered.result.error, EIO);
      ASSERT_EQ(run.output, ExpectedReplies(input).to_whole_lines(fail_at))
          << "failing at byte " << fail_at << ", chunks of " << shape.chunk_bytes;
    }
  }
}

// A read that fails after lines whose replies outgrow their chunk's reply
// space: those that did not fit at first are still answered, before the
// failure is told, on either pipeline.
TEST(ReadFailureTest, RepliesThatOutgrowTheirChunkAllPrecedeTheFailure) {
  const std::string input =
      "0,1\n" + std::string(300, '\n') + "2,3.4\n" + std::string(200, '\n') + "7,1";
  const std::size_t fail_at = input.size() - 1;
  const ExpectedReplies replies(input);
  const std::string_view expected = replies.to_whole_lines(fail_at);
  for (const Shape shape : {Shape{1, 64}, Shape{3, 64}, Shape{16, 128}}) {
    const PipelineOptions options{shape.threads, shape.chunk_bytes};
    for (const std::size_t read_size : {std::size_t{7}, std::size_t{1} << 20}) {
      ReadPlan reads{read_size, true};
      reads.fail_at = fail_at;
      const PipelineRun run = run_pipeline(input, options, reads);
      EXPECT_EQ(run.result.outcome, Outcome::read_failed);
      EXPECT_TRUE(run.output == expected)
          << "a stream, chunks of " << shape.chunk_bytes << ", reads of " << read_size << ": "
          << run.output.size() << " reply bytes instead of " << expected.size();
    }
    const FileRun file = run_file(input, {0, input.size()}, options, 100, fail_at);
    EXPECT_EQ(file.answered.result.outcome, Outcome::read_failed);
    EXPECT_TRUE(file.output == expected)
        << "a file, chunks of " << shape.chunk_bytes << ": " << file.output.size()
        << " reply bytes instead of " << expected.size();
  }
}

TEST(FileTest, StopsAtTheFailedWrite) {
  expect_stop_at_failed_write(
      [](const std::string& input, unsigned threads, const WritePlan& writes) {
        // Its last line ended, so that the file answers it too.
        const std::string text = input + "\n";
        const FileRun run =
            run_file(text, {0, text.size()}, PipelineOptions{threads, 128}, 64, SIZE_MAX, writes);
        return Stopped{run.answered.result.outcome, run.answered.result.error, run.output};
      });
}

// A file read as price-batch reads its input: at offsets up to its last LF,
// then in turn from there.
struct RequestsRun {
  PipelineResult result;
  std::string output;
};

RequestsRun run_requests(ScriptedFile& file, const PipelineOptions& options) {
  ScriptedSink sink({});
  const PipelineResult result = answer_requests(file, sink, options);
  return {result, sink.taken()};
}

// Every line of the file has its reply once, the last one without its LF too.
TEST(RequestsTest, EveryLineOfAFileOnceWithTheLastWithoutItsLf) {
  const std::string text = generated_lines(41, 800);
  for (const Shape shape : {Shape{1, 64}, Shape{2, 61}, Shape{5, 256}, Shape{16, 1024}}) {
    ScriptedFile file(text, 300);
    const RequestsRun run = run_requests(file, PipelineOptions{shape.threads, shape.chunk_bytes});
    ASSERT_EQ(run.result.outcome, Outcome::answered);
    EXPECT_TRUE(run.output == line_replies(text))
        << shape.threads << " threads, chunks of " << shape.chunk_bytes;
    EXPECT_EQ(file.offset(), text.size()) << "the offset is left after the last line";
  }
}

// A file written while it is read: a last line that had no LF yet, and the
// lines after it, each answered once and whole, wherever the file grew.
TEST(RequestsTest, GrowingFileHasNoLineSplit) {
  const std::string start = generated_lines(43, 400) + "\n2,3";
  for (const Shape shape : {Shape{2, 64}, Shape{4, 256}, Shape{16, 100}}) {
    for (const std::size_t after_read : {1U, 2U, 5U, 17U, 40U}) {
      ScriptedFile file(start, 500);
      file.grow(after_read, ".4\n2,1\n");
      const RequestsRun run = run_requests(file, PipelineOptions{shape.threads, shape.chunk_bytes});
      ASSERT_EQ(run.result.outcome, Outcome::answered);
      const std::string grown = file.text();
      ASSERT_EQ(grown, start + ".4\n2,1\n") << "the file grew after all its reads";
      EXPECT_TRUE(run.output == line_replies(grown))
          << shape.threads << " threads, chunks of " << shape.chunk_bytes << ", grown after read "
          << after_read;
      EXPECT_EQ(run.output.substr(run.output.size() - 26), "Price: 30.00\nPrice: 15.00\n");
    }
  }
}

// A read at an offset that fails ends the run there: nothing is read in turn
// after it, so no line is answered twice or after the failure.
TEST(RequestsTest, FailedReadOfTheFileIsTheEnd) {
  const std::string text = generated_lines(47, 2000);
  const std::string expected = line_replies(text);
  for (const Shape shape : {Shape{2, 64}, Shape{8, 128}}) {
    for (const std::size_t failing_read : {1U, 3U, 10U}) {
      ScriptedFile file(text, 100);
      file.fail_read(failing_read);
      const RequestsRun run = run_requests(file, PipelineOptions{shape.threads, shape.chunk_bytes});
      EXPECT_EQ(run.result.outcome, Outcome::read_failed) << "read " << failing_read << " failed";
      EXPECT_EQ(run.result.error, EIO);
      EXPECT_LT(run.output.size(), expected.size());
      EXPECT_TRUE(expected.compare(0, run.output.size(), run.output) == 0)
          << "the replies are not the start of the file's";
    }
  }
}

// A last line longer than a chunk: one reply, and reading in turn goes on
// after its LF, not inside it.
TEST(RequestsTest, LongLastLineOfAFileHasOneReply) {
  const std::string lines = generated_lines(53, 300);
  for (const std::string& last :
       {"7,1" + std::string(1000, '0') + "\n", "2," + std::string(700, '1') + "\n",
        "0,1" + std::string(900, ' ')}) {
    std::string text = lines;
    text += "\n";
    text += last;
    for (const Shape shape : {Shape{2, 64}, Shape{4, 128}}) {
      ScriptedFile file(text, 200);
      const RequestsRun run = run_requests(file, PipelineOptions{shape.threads, shape.chunk_bytes});
      ASSERT_EQ(run.result.outcome, Outcome::answered);
      EXPECT_TRUE(run.output == line_replies(text))
          << shape.threads << " threads, chunks of " << shape.chunk_bytes << ", "
          << run.output.size() << " reply bytes instead of " << line_replies(text).size();
    }
  }
}

// Notes the file's offset at every write of replies.
class OffsetWatchingSink final : public ByteSink {
 public:
  explicit OffsetWatchingSink(const ScriptedFile& file) : file_(file) {}
  WriteResult write(std::string_view bytes) override {
    offsets.push_back(file_.offset());
    return sink.write(bytes);
  }
  void wait_writable() override {}
  ScriptedSink sink{WritePlan{}};
  std::vector<std::uint64_t> offsets;

 private:
  const ScriptedFile& file_;
};

// The file's offset follows the replies written, chunk by chunk, so that a
// watcher of the offset sees the progress; it ends after the last line.
TEST(RequestsTest, OffsetFollowsTheRepliesWritten) {
  const std::string text = generated_lines(61, 3000) + "\n";
  ScriptedFile file(text, 500);
  OffsetWatchingSink sink(file);
  const PipelineResult result = answer_requests(file, sink, PipelineOptions{4, 256});
  ASSERT_EQ(result.outcome, Outcome::answered);
  EXPECT_TRUE(sink.sink.taken() == line_replies(text));
  ASSERT_FALSE(sink.offsets.empty());
  EXPECT_TRUE(std::is_sorted(sink.offsets.begin(), sink.offsets.end()));
  std::vector<std::uint64_t> distinct = sink.offsets;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_GT(distinct.size(), text.size() / 256 / 2)
      << "the offset moved " << distinct.size() << " times";
  EXPECT_EQ(file.offset(), text.size());
}

// A file answered as price-batch answers it, with a write that fails once
// `fail_at` reply bytes are taken: the replies taken, and where the file's
// offset was left.
struct FailedWrite {
  std::string taken;
  std::uint64_t offset;
};

FailedWrite answer_to_failed_write(const std::string& text, Shape shape, std::size_t fail_at) {
  ScriptedFile file(text, 500);
  WritePlan writes;
  writes.fail_at = fail_at;
  ScriptedSink sink(writes);
  const PipelineResult result =
      answer_requests(file, sink, PipelineOptions{shape.threads, shape.chunk_bytes});
  EXPECT_EQ(result.outcome, Outcome::write_failed) << "failing at byte " << fail_at;
  return {sink.taken(), file.offset()};
}

// A write that fails leaves the file's offset after lines whose replies are
// all out, so that a run resumed from there skips no line; a long line whose
// reply is out is past it, so that it is not answered again.
TEST(RequestsTest, OffsetAfterAFailedWriteFollowsTheRepliesOut) {
  const std::string before = generated_lines(71, 200) + "\n";
  const std::string long_line = "2," + std::string(3000, '1') + "\n";
  const std::string text = before + long_line + generated_lines(73, 200) + "\n";
  const std::size_t long_line_end = before.size() + long_line.size();
  const std::size_t long_reply_end = line_replies(text.substr(0, long_line_end)).size();
  for (const Shape shape : {Shape{2, 256}, Shape{4, 512}}) {
    for (const std::size_t fail_at : {std::size_t{0}, long_reply_end / 2, long_reply_end - 1,
                                      long_reply_end, long_reply_end + 1, long_reply_end + 500}) {
      const FailedWrite run = answer_to_failed_write(text, shape, fail_at);
      const std::string out = line_replies(text.substr(0, run.offset));
      EXPECT_TRUE(run.taken.compare(0, out.size(), out) == 0)
          << "the offset " << run.offset << " is past replies not written, failing at byte "
          << fail_at;
      if (fail_at >= long_reply_end) {
        EXPECT_GE(run.offset, long_line_end) << "the long line's reply is out, failing at byte "
                                             << fail_at << ", chunks of " << shape.chunk_bytes;
      }
    }
  }
}

// A write that fails in a long line's reply leaves the offset at the long
// line's start, where the chunk that holds it starts: the replies of the lines
// before it went out in calls of their own, so that a run resumed from there
// answers none of them again.
TEST(RequestsTest, FailedWriteInALongLinesReplyLeavesTheOffsetAtItsStart) {
  std::string before = generated_lines(83, 300) + "\n";
  // Up to a chunk's start at every chunk size below.
  before += std::string((2048 - (before.size() + 4) % 1024) % 1024, ' ') + "0,1\n";
  const std::string long_line = "2," + std::string(3000, '1') + "\n";
  const std::string text = before + long_line + generated_lines(89, 100) + "\n";
  const std::size_t reply_start = line_replies(before).size();
  const std::size_t reply_end = line_replies(before + long_line).size();
  for (const Shape shape : {Shape{2, 256}, Shape{4, 512}, Shape{3, 1024}}) {
    for (const std::size_t fail_at : {reply_start, reply_start + 1, reply_end - 1}) {
      EXPECT_EQ(answer_to_failed_write(text, shape, fail_at).offset, before.size())
          << "failing at byte " << fail_at << ", chunks of " << shape.chunk_bytes;
    }
  }
}

// Where reads at offsets move the file's offset too (Windows), reading in turn
// still goes on after the last line the file path answered, or from where it
// started if it answered none.
TEST(RequestsTest, ReadingInTurnGoesOnAfterTheLastLineAnswered) {
  const std::string long_line = "2," + std::string(2000, '1');  // no LF: no line of the file path's
  for (const std::string& text : {long_line, generated_lines(67, 200) + "\n" + long_line}) {
    ScriptedFile file(text, 100);
    file.move_offset_on_read_at();
    const RequestsRun run = run_requests(file, PipelineOptions{4, 64});
    ASSERT_EQ(run.result.outcome, Outcome::answered);
    EXPECT_TRUE(run.output == line_replies(text)) << text.size() << " bytes";
  }
}

// `threads` counts every thread that answers lines, on either path.
TEST(RequestsTest, FileAndStreamStartTheSameThreads) {
  const std::string text = generated_lines(59, 3000);
  for (const unsigned threads : {2U, 4U, 16U}) {
    const PipelineOptions options{threads, 256};
    const FileRun file = run_file(text, {0, text.size()}, options);
    const PipelineRun stream = run_pipeline(text, options, ReadPlan{1 << 20, true});
    EXPECT_EQ(file.answered.result.threads, threads);
    EXPECT_EQ(stream.result.threads, threads);
  }
}

// The lines answered are counted where the store counts them (--progress), a
// line longer than a chunk as one, on either pipeline and at every thread
// count: one for each reply line written.
TEST(LongLineTest, CountsAsOneLineAnsweredOnEitherPipeline) {
  const std::string long_line = "2," + std::string(700, '1') + "\n";
  const std::string text = generated_lines(79, 300) + "\n" + long_line + long_line + "0,1\n";
  const auto reply_lines = [](const std::string& output) {
    return static_cast<std::uint64_t>(std::count(output.begin(), output.end(), '\n'));
  };
  for (const Shape shape : {Shape{1, 64}, Shape{4, 128}, Shape{16, 256}}) {
    const PipelineOptions options{shape.threads, shape.chunk_bytes};
    std::atomic<std::uint64_t> streamed{0};
    ScriptedSource source(text, ReadPlan{97, false});
    ScriptedSink stream_sink({});
    ChunkStore stream_store(options.chunk_bytes, LineEnd::lf, &streamed);
    ASSERT_EQ(answer_stream(source, stream_sink, options, stream_store).outcome, Outcome::answered);
    EXPECT_EQ(streamed.load(), reply_lines(stream_sink.taken()))
        << "a stream, " << shape.threads << " threads, chunks of " << shape.chunk_bytes;
    std::atomic<std::uint64_t> read_at_offsets{0};
    ScriptedFile file(text, 300);
    ScriptedSink file_sink({});
    ChunkStore file_store(options.chunk_bytes, LineEnd::lf, &read_at_offsets);
    ASSERT_EQ(answer_file(file, {0, text.size()}, file_sink, options, file_store).result.outcome,
              Outcome::answered);
    EXPECT_EQ(read_at_offsets.load(), reply_lines(file_sink.taken()))
        << "a file, " << shape.threads << " threads, chunks of " << shape.chunk_bytes;
  }
}

}  // namespace
}  // namespace price::batch
