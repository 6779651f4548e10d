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
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "every_core.hpp"
#include "line_answers.hpp"
#include "line_reference.hpp"
#include "reply.hpp"
#include "scanf_comparison.hpp"
#include "scripted_streams.hpp"
#include "stream_pipeline.hpp"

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
constexpr int kOutcomes = 5;
constexpr std::size_t kShown = 10;

struct Tally {
  std::array<std::uint64_t, kOutcomes> outcomes{};
  std::uint64_t lines_checked = 0;  // framing: strings checked
  std::uint64_t line_differences = 0;
  std::array<std::string, kShown> shown;  // the first differences found
  std::size_t shown_count = 0;

  void show(std::string text) {
    if (shown_count < kShown) {
      shown[shown_count++] = std::move(text);
    }
  }
};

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
  ++tally.outcomes[static_cast<std::size_t>(comparison.outcome)];
  if (comparison.outcome == ScanfOutcome::differs) {
    tally.show(printable(text) + ": " + comparison.what + " (sscanf assigned " +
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
  const LinesAnswered answered = answer_lines(text, replies, sizeof replies);
  const std::string_view written(replies, static_cast<std::size_t>(answered.out_end - replies));
  const std::string expected = testing::line_replies(text);
  const bool same = written == expected && pipeline_replies(text, 2) == expected &&
                    pipeline_replies(text, 5) == expected;
  ++tally.lines_checked;
  if (!same) {
    ++tally.line_differences;
    tally.show(printable(text) + ": framed replies differ from the single-request answers");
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
  std::array<Slice, std::size_t{2} * 9 * 1025> slices{};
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
  std::atomic<std::size_t> next{0};
  const unsigned threads = testing::thread_count();
  std::array<Tally, testing::kMaxThreads> tallies{};
  auto work = [&](unsigned thread) {
    for (std::size_t s; (s = next.fetch_add(1)) < slice_count;) {
      const Slice& slice = slices[s];
      for (std::uint64_t index = slice.first; index < slice.end; ++index) {
        const std::string text = string_number(index, slice.length);
        if (slice.framing) {
          check_framing(text, tallies[thread]);
        } else {
          check_reading(text, tallies[thread]);
        }
      }
    }
  };
  testing::run_on_threads(threads, work);

  Tally total;
  for (unsigned t = 0; t < threads; ++t) {
    for (int i = 0; i < kOutcomes; ++i) {
      total.outcomes[static_cast<std::size_t>(i)] +=
          tallies[t].outcomes[static_cast<std::size_t>(i)];
    }
    total.lines_checked += tallies[t].lines_checked;
    total.line_differences += tallies[t].line_differences;
    for (std::size_t i = 0; i < tallies[t].shown_count; ++i) {
      total.show(tallies[t].shown[i]);
    }
  }
  const auto count = [&](ScanfOutcome outcome) {
    return static_cast<unsigned long long>(total.outcomes[static_cast<std::size_t>(outcome)]);
  };
  std::printf(
      "%u threads, alphabet of %zu characters.\n"
      "Reader, strings of up to %d characters: both read %llu, both stop at the area code %llu, "
      "at the quantity %llu, decided otherwise %llu; differences %llu\n"
      "Line framing, strings of up to %d characters: %llu checked, differences %llu\n",
      threads, kAlphabet.size(), max_length, count(ScanfOutcome::both_read),
      count(ScanfOutcome::area_stop), count(ScanfOutcome::quantity_stop),
      count(ScanfOutcome::by_decision), count(ScanfOutcome::differs), max_line_length,
      static_cast<unsigned long long>(total.lines_checked),
      static_cast<unsigned long long>(total.line_differences));
  for (std::size_t i = 0; i < total.shown_count; ++i) {
    std::printf("  %s\n", total.shown[i].c_str());
  }
  std::uint64_t readings = 0;
  for (const std::uint64_t n : total.outcomes) {
    readings += n;
  }
  const bool all_checked =
      readings == expected_readings && total.lines_checked == expected_framings;
  if (!all_checked) {
    std::printf("not every string was checked\n");
  }
  return all_checked && count(ScanfOutcome::differs) == 0 && total.line_differences == 0 ? 0 : 1;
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
