// Every short request against the C library's reader: each string of up to
// kMaxLength characters over an alphabet with one character of each kind that
// "%d,%f" treats differently, read by the program's reader and by sscanf. And
// every string of up to kMaxLineLength characters over the same alphabet,
// which holds the line end, answered line by line as price-batch answers it
// (its line answers, and its whole pipeline with chunks so small that lines
// outgrow them), against the single-request answer of each line.
//
//   reader_exhaustive [MAX_LENGTH [MAX_LINE_LENGTH]]   (7 and 6 unless given)
//
// A plain program: it prints the counts of each outcome and exits 1 on a
// difference.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exhaustive_proof.hpp"
#include "line_reference.hpp"
#include "line_replies.hpp"
#include "pipeline.hpp"
#include "reply.hpp"
#include "scanf_comparison.hpp"
#include "scripted_streams.hpp"

namespace price {
namespace {

using testing::ScanfOutcome;

// '0' (a leading zero, and the start of "0x"), '1' and '9' (other digits), ','
// (the separator), '.' (the point), 'e' and 'E' (the exponent, both cases), '-'
// and '+' (signs of the area code, the quantity and the exponent), 'x' (hex
// after a zero), 'i' and 'n' (the starts of "inf" and "nan", which the C
// library tries to read), ' ' (white space, skipped before the area code and
// after the comma, refused before the comma) and '\n' (white space too, and the
// end of a line for price-batch).
constexpr std::string_view kAlphabet = "019,.eE-+xin \n";
constexpr std::size_t kOutcomes = 5;

// What the proof counts: the outcome of each string read, indexed by
// ScanfOutcome, then these.
enum Count : std::size_t {
  kLinesChecked = kOutcomes,  // strings framed as lines and checked
  kLineDifferences,           // of those, the ones whose replies differ
  kCounts
};

using Tally = testing::Tally<std::string, kCounts>;

// The string with the given index among those of its length.
std::string string_number(std::uint64_t index, int length) {
  std::string text(static_cast<std::size_t>(length), ' ');
  for (int i = length - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kAlphabet[index % kAlphabet.size()];
    index /= kAlphabet.size();
  }
  return text;
}

std::uint64_t strings_of_length(int length) {
  std::uint64_t count = 1;
  for (int i = 0; i < length; ++i) {
    count *= kAlphabet.size();
  }
  return count;
}

std::string printable(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text) {
    shown += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return shown + "\"";
}

void check_reading(const std::string& text, Tally& tally) {
  const testing::ScanfComparison comparison = testing::compare_with_scanf(text);
  tally.count(static_cast<std::size_t>(comparison.outcome));
  if (comparison.outcome == ScanfOutcome::differs) {
    tally.differ(printable(text) + ": " + comparison.what + " (sscanf assigned " +
                 std::to_string(comparison.assigned) + ")");
  }
}

// price-batch's whole line pipeline on the text, read a byte at a time into
// chunks of `chunk_bytes`, so that every line longer than a chunk's input is a
// long line.
std::string pipeline_replies(const std::string& text, std::size_t chunk_bytes) {
  testing::ScriptedSource source(text, testing::ReadPlan{1, true});
  testing::ScriptedSink sink(testing::WritePlan{});
  batch::ChunkStore store(chunk_bytes);
  const batch::PipelineResult result =
      batch::answer_stream(source, sink, batch::PipelineOptions{1, chunk_bytes}, store);
  return result.outcome == batch::Outcome::answered ? sink.taken() : "(failed)";
}

void check_framing(const std::string& text, Tally& tally) {
  char replies[kReplyRoom * 16];
  const LinesReplied answered = reply_to_lines(text, replies, sizeof replies);
  const std::string_view written(replies, static_cast<std::size_t>(answered.out_end - replies));
  const std::string expected = testing::line_replies(text);
  const bool same = written == expected && pipeline_replies(text, 2) == expected &&
                    pipeline_replies(text, 5) == expected;
  tally.count(kLinesChecked);
  if (!same) {
    tally.count(kLineDifferences);
    tally.differ(printable(text) + ": framed replies differ from the single-request answers");
  }
}

int run(int max_length, int max_line_length) {
  // The work, in slices of consecutive strings of one length.
  struct Slice {
    int length;
    std::uint64_t first;
    std::uint64_t end;
    bool framing;
  };
  // At most 1024 slices of each length, of at least 2^16 strings each.
  static std::array<Slice, std::size_t{2} * 9 * 1025> slices{};  // not on the stack
  std::size_t slice_count = 0;
  std::uint64_t expected_readings = 0;
  std::uint64_t expected_framings = 0;
  for (const bool framing : {false, true}) {
    for (int length = 0; length <= (framing ? max_line_length : max_length); ++length) {
      const std::uint64_t count = strings_of_length(length);
      (framing ? expected_framings : expected_readings) += count;
      const std::uint64_t slice = std::max<std::uint64_t>(1 << 16, count / 1024 + 1);
      for (std::uint64_t first = 0; first < count; first += slice) {
        slices[slice_count++] = {length, first, std::min(count, first + slice), framing};
      }
    }
  }
  const auto proof = testing::run_proof<Tally>(
      slice_count, 1, [](std::uint64_t first, std::uint64_t end, Tally& tally) {
        for (std::uint64_t s = first; s < end; ++s) {
          const Slice& slice = slices[s];
          for (std::uint64_t index = slice.first; index < slice.end; ++index) {
            const std::string text = string_number(index, slice.length);
            if (slice.framing) {
              check_framing(text, tally);
            } else {
              check_reading(text, tally);
            }
          }
        }
      });
  const Tally& total = proof.tally;
  const auto count = [&total](std::size_t kind) {
    return static_cast<unsigned long long>(total.counts[kind]);
  };
  const auto outcome = [&count](ScanfOutcome kind) {
    return count(static_cast<std::size_t>(kind));
  };
  testing::print_summary(
      proof,
      [&](const Tally&) {
        std::printf(
            ", alphabet of %zu characters.\n"
            "Reader, strings of up to %d characters: both read %llu, both stop at the area code "
            "%llu, at the quantity %llu, decided otherwise %llu; differences %llu\n"
            "Line framing, strings of up to %d characters: %llu checked, differences %llu\n",
            kAlphabet.size(), max_length, outcome(ScanfOutcome::both_read),
            outcome(ScanfOutcome::area_stop), outcome(ScanfOutcome::quantity_stop),
            outcome(ScanfOutcome::by_decision), outcome(ScanfOutcome::differs), max_line_length,
            count(kLinesChecked), count(kLineDifferences));
      },
      [](const std::string& shown) { std::printf("  %s\n", shown.c_str()); });
  std::uint64_t readings = 0;
  for (std::size_t kind = 0; kind < kOutcomes; ++kind) {
    readings += total.counts[kind];
  }
  const bool all_checked =
      readings == expected_readings && total.counts[kLinesChecked] == expected_framings;
  if (!all_checked) {
    std::printf("not every string was checked\n");
  }
  return all_checked && total.differences == 0 ? 0 : 1;
}

}  // namespace
}  // namespace price

int main(int argc, char** argv) {
  const int max_length = argc > 1 ? std::atoi(argv[1]) : 7;
  const int max_line_length = argc > 2 ? std::atoi(argv[2]) : 6;
  if (max_length < 0 || max_length > 8 || max_line_length < 0 || max_line_length > 8) {
    std::fprintf(stderr, "usage: %s [MAX_LENGTH [MAX_LINE_LENGTH]] (each 0 to 8)\n", argv[0]);
    return 2;
  }
  return price::run(max_length, max_line_length);
}
