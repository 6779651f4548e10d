// Fuzzes price-batch's line pipeline: the first bytes choose the thread count,
// the chunk size and how the input arrives (read sizes, pauses, would-block
// results, a failed read) and how replies leave (partial and would-block
// writes); the rest is the input. Every reply must be the single-request
// answer to its line, in order, and after a failed read exactly the lines read
// to their LF have replies. The same input is then answered as a regular
// file, read at offsets by every thread, with the same checks, and what
// follows its last LF read in turn.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chunk.hpp"
#include "fuzz_check.hpp"
#include "line_replies.hpp"
#include "pipeline.hpp"
#include "reply.hpp"
#include "scripted_streams.hpp"

using price::fuzzing::check;

namespace {

constexpr std::size_t kSettingBytes = 6;

// reply_to_lines with room for a few replies at a time: stopping where the room
// ends and going on from there loses and repeats nothing.
void check_reply_to_lines(std::string_view input, std::string_view expected) {
  std::string replies;
  char out[3 * price::kReplyRoom + 7];
  for (std::string_view rest = input; !rest.empty();) {
    const price::LinesReplied answered = price::reply_to_lines(rest, out, sizeof out);
    check(answered.text_used > 0 && answered.out_end <= out + sizeof out);
    replies.append(out, static_cast<std::size_t>(answered.out_end - out));
    rest.remove_prefix(answered.text_used);
  }
  check(replies == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingBytes) {
    return 0;
  }
  const std::string_view input(reinterpret_cast<const char*>(data) + kSettingBytes,
                               size - kSettingBytes);
  const price::testing::ExpectedReplies expected(input);
  check_reply_to_lines(input, expected.all());

  price::batch::PipelineOptions options;
  options.threads = data[0] % 16U + 1;
  options.chunk_bytes = 1 + data[1] * std::size_t{2};
  price::testing::ReadPlan reads;
  reads.most = data[2] % 64U + 1;
  reads.fixed = (data[3] & 1U) != 0;
  reads.slow_reads = (data[3] >> 1U) & 7U;
  reads.pause_every = (data[3] >> 4U) & 3U;
  reads.block_every = (data[3] >> 6U) & 3U;
  reads.start = data[4];
  price::testing::WritePlan writes;
  writes.most = data[5] % 32U + 1;
  writes.block_every = (data[5] >> 5U) & 3U;
  writes.start = data[4] + 1U;
  // Bit 7 of the chunk byte's partner: a read that fails part-way.
  const bool fails = (data[2] & 0x80U) != 0;
  if (fails) {
    reads.fail_at = input.size() / 2;
  }

  price::testing::ScriptedSource source(input, reads);
  price::testing::ScriptedSink sink(writes);
  bool flushed = true;
  source.on_wait([&](std::size_t given) {
    flushed = flushed && sink.taken() == expected.to_whole_lines(given);
  });
  price::batch::ChunkStore store(options.chunk_bytes);
  const price::batch::PipelineResult result =
      price::batch::answer_stream(source, sink, options, store);
  check(flushed);  // replies out before every read that waits
  check(source.reads_without_wait() == 0 && source.reads_after_end() == 0);
  check(sink.writes_without_wait() == 0);
  if (fails) {
    check(result.outcome == price::batch::Outcome::read_failed);
    check(sink.taken() == expected.to_whole_lines(reads.fail_at));
  } else {
    check(result.outcome == price::batch::Outcome::answered);
    check(sink.taken() == expected.all());
  }

  const bool file_fails = fails && reads.fail_at < input.size();
  price::testing::ScriptedFile file(input, reads.most, file_fails ? reads.fail_at : SIZE_MAX);
  price::testing::ScriptedSink file_sink(writes);
  const price::batch::FileAnswered answered =
      price::batch::answer_file(file, {0, input.size()}, file_sink, options, store);
  check(file_sink.writes_without_wait() == 0);
  if (file_fails) {
    check(answered.result.outcome == price::batch::Outcome::read_failed);
    check(file_sink.taken() == expected.to_whole_lines(reads.fail_at));
  } else {
    // The lines that end with their LF; the rest is read in turn from there.
    const std::size_t last_lf = input.rfind('\n');
    check(answered.result.outcome == price::batch::Outcome::answered);
    check(answered.resume_at == (last_lf == std::string_view::npos ? 0 : last_lf + 1));
    check(file_sink.taken() == expected.to_whole_lines(input.size()));
    file.seek_to(answered.resume_at);
    const price::batch::PipelineResult rest =
        price::batch::answer_stream(file, file_sink, options, store);
    check(rest.outcome == price::batch::Outcome::answered);
    check(file_sink.taken() == expected.all());
  }
  return 0;
}
