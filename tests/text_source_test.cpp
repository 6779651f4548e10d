// An input's byte order mark, and UTF-16 text read as request lines, driven
// with chosen read sizes, pauses, would-block results and failures, through
// the line pipeline: the replies are those of the same text in bytes.
#include "text_source.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chunk.hpp"
#include "line_reference.hpp"
#include "request_generator.hpp"
#include "scripted_streams.hpp"
#include "stream_pipeline.hpp"

namespace price::batch {
namespace {

using testing::ExpectedReplies;
using testing::line_replies;
using testing::ReadPlan;
using testing::ScriptedFile;
using testing::ScriptedSink;
using testing::ScriptedSource;

struct MarkCase {
  std::string_view first;  // an input's first bytes, or all of it
  std::size_t size;
  TextEncoding encoding;
  bool may_become_mark;  // had the input not ended there
};

TEST(ByteOrderMarkTest, FirstBytesTellTheMark) {
  const MarkCase cases[] = {
      {"", 0, TextEncoding::bytes, false},
      {"2,3", 0, TextEncoding::bytes, false},
      {"\xEF\xBB\xBF", 3, TextEncoding::utf8, false},
      {"\xEF\xBB", 0, TextEncoding::bytes, true},
      {"\xEF", 0, TextEncoding::bytes, true},
      {"\xEF\xBB\x32", 0, TextEncoding::bytes, false},
      {"\xFF\xFE\x32", 2, TextEncoding::utf16_little_endian, false},
      {"\xFF\xFE", 2, TextEncoding::utf16_little_endian, false},
      {"\xFF", 0, TextEncoding::bytes, true},
      {"\xFE\xFF\x00", 2, TextEncoding::utf16_big_endian, false},
      {"\xFE", 0, TextEncoding::bytes, true},
      {"\xFF\xFF\xFE", 0, TextEncoding::bytes, false},
      {" \xEF\xBB", 0, TextEncoding::bytes, false},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.first)));
    const ByteOrderMark mark = byte_order_mark(c.first);
    EXPECT_EQ(mark.encoding, c.encoding);
    EXPECT_EQ(mark.size, c.size);
    EXPECT_EQ(may_become_mark(c.first), c.may_become_mark);
  }
}

// A file's mark, read at its offset, however few bytes each read gives.
TEST(ByteOrderMarkTest, FileMarkIsReadAtTheOffset) {
  const std::string text =
      "2,3.4\n\xEF\xBB\xBF"
      "2,3.4\n";
  for (const std::size_t most : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
    ScriptedFile file(text, most);
    EXPECT_EQ(file_byte_order_mark(file, 0).mark.size, 0U);
    EXPECT_EQ(file_byte_order_mark(file, 6).mark.encoding, TextEncoding::utf8);
    EXPECT_EQ(file_byte_order_mark(file, 13).mark.size, 0U);
    EXPECT_EQ(file_byte_order_mark(file, 13).read_error, 0);
  }
  ScriptedFile failing(text, 100, 7);
  const FileMark failed = file_byte_order_mark(failing, 6);
  EXPECT_EQ(failed.mark.encoding, TextEncoding::bytes);
  EXPECT_NE(failed.read_error, 0);
}

// Text in UTF-16, each character two bytes in the order given.
std::string utf16(std::u16string_view text, ByteOrder order) {
  std::string bytes;
  for (const char16_t c : text) {
    const auto high = static_cast<char>(c >> 8);
    const auto low = static_cast<char>(c & 0xFF);
    bytes += order == ByteOrder::little_endian ? low : high;
    bytes += order == ByteOrder::little_endian ? high : low;
  }
  return bytes;
}

// Bytes below 128 as UTF-16 characters.
std::u16string widened(std::string_view text) { return {text.begin(), text.end()}; }

const char* const kLittleEndianMark = "\xFF\xFE";
const char* const kBigEndianMark = "\xFE\xFF";

std::string marked(std::u16string_view text, ByteOrder order) {
  return (order == ByteOrder::little_endian ? kLittleEndianMark : kBigEndianMark) +
         utf16(text, order);
}

// Every byte the source gives, read through a TextSource that finds the mark.
std::string decoded(std::string_view input, const ReadPlan& plan) {
  ScriptedSource source(input, plan);
  TextSource text(source);
  std::string out;
  char buffer[7];
  for (;;) {
    const ReadResult result = text.read(buffer, sizeof buffer);
    if (result.status == ReadStatus::would_block) {
      text.wait_readable();
    } else if (result.status != ReadStatus::data) {
      return out;
    } else {
      out.append(buffer, result.size);
    }
  }
}

struct TextCase {
  const char* name;
  std::u16string text;
  std::string bytes;  // what the lines read as
};

// Lines of characters beyond 127 are refused, wherever the character stands:
// before the request, inside it, after a whole one, or alone.
TEST(Utf16LinesTest, CharactersBelow128AreBytesAndALineWithAnyOtherIsEmpty) {
  const TextCase cases[] = {
      {"ascii", u"2,3.4\r\n7,1\n", "2,3.4\r\n7,1\n"},
      {"after_a_request", u"2,3.4\u00e9\n4,1\n", "\n4,1\n"},
      {"before_a_request", u"\u00e92,3.4\n", "\n"},
      {"inside_a_request", u"2,3\u20ac.4\n", "\n"},
      {"surrogate_pair", u"2,3.4 \U0001F600\n", "\n"},
      {"last_line_without_lf", u"0,1\n2,3.4\u0100", "0,1\n\n"},
      {"alone", u"\u00ff", "\n"},
      {"nul_is_a_byte",
       std::u16string(u"2,\0"
                      u"3\n",
                      5),
       std::string("2,\0"
                   "3\n",
                   5)},
      {"no_lines", u"", ""},
  };
  for (const TextCase& c : cases) {
    for (const ByteOrder order : {ByteOrder::little_endian, ByteOrder::big_endian}) {
      for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(most));
        EXPECT_EQ(decoded(marked(c.text, order), ReadPlan{most, true}), c.bytes);
      }
    }
  }
}

// Half a character at the end refuses the last line, a short one or one
// longer than the bytes the decoder holds.
TEST(Utf16LinesTest, HalfACharacterAtTheEndIsRefused) {
  const std::u16string long_blanks(Utf16Lines::kHeldBytes + 10, u' ');
  for (const std::u16string& last : {std::u16string(u"2,3"), u"2," + long_blanks + u"3"}) {
    for (const std::size_t most : {std::size_t{1}, std::size_t{4096}}) {
      EXPECT_EQ(decoded(std::string(kLittleEndianMark) +
                            utf16(u"0,1\n" + last, ByteOrder::little_endian) + "\x34",
                        ReadPlan{most, true}),
                "0,1\n\n")
          << last.size() << " characters, reads of " << most;
    }
  }
}

TEST(Utf16LinesTest, WithoutAMarkTheBytesStayAsTheyAre) {
  const std::string input =
      "\xEF\xBB"
      "2,3.4\n\xFF\xFE"
      "1,2\n";
  EXPECT_EQ(decoded(input, ReadPlan{1, true}), input);
  EXPECT_EQ(decoded("\xEF\xBB\xBF"
                    "2,3.4\n\xEF\xBB\xBF",
                    ReadPlan{2, true}),
            "2,3.4\n\xEF\xBB\xBF");
  EXPECT_EQ(decoded("\xEF\xBB", ReadPlan{1, true}), "\xEF\xBB");
}

// Generated requests, a refused line now and then, and lines far longer than
// the bytes the decoder holds: blanks, digits, and text after the request.
std::u16string generated_text(std::uint64_t start, int count) {
  testing::RequestGenerator generator(start);
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    text += widened(generator.request());
    text += i % 5 == 4 ? u"\r\n" : u"\n";
    if (i % 41 == 7) {
      text += u"2," + std::u16string(static_cast<std::size_t>(200 + i % 300), u'1') + u"\n";
    }
    if (i % 43 == 3) {
      text += std::u16string(static_cast<std::size_t>(300 + i % 50), u' ') + u"0,1.5\n";
    }
    if (i % 47 == 5) {
      text += u"3,2" + std::u16string(400, u'x') + (i % 2 == 0 ? u"\u00e9\n" : u"\n");
    }
    if (i % 53 == 11) {
      text += u"7,1" + std::u16string(300, u' ') + u"\n" + u"4,1e" + std::u16string(300, u'0') +
              u"39\n";
    }
    if (i % 59 == 13) {
      text += u"2,3.4 \u00e9\n";
    }
    // Long lines handed on in short form: quantities whose shortest exact
    // form has nine digits, and a character beyond 127 right after one.
    if (i % 61 == 17) {
      const std::u16string_view nine_digits[] = {u"1023.99994", u"2047.99988", u"16.9999981",
                                                 u"0.999999940"};
      text += u"2," + std::u16string(300, u' ') +
              std::u16string(nine_digits[static_cast<std::size_t>(i / 61) % 4]) + u"\n";
      text += u"1," + std::u16string(300, u' ') + u"3.4\u00e9\n";
    }
  }
  return text + u"4,17.25";  // the last line without its LF
}

// The bytes the text reads as: a line with a character beyond 127 is empty.
std::string as_bytes(std::u16string_view text) {
  std::string bytes;
  std::size_t line_start = 0;
  bool refused = false;
  for (const char16_t c : text) {
    if (c == u'\n') {
      if (refused) {
        bytes.resize(line_start);
      }
      bytes += '\n';
      line_start = bytes.size();
      refused = false;
    } else if (c > 127) {
      refused = true;
    } else {
      bytes += static_cast<char>(c);
    }
  }
  if (refused) {
    bytes.resize(line_start);
    bytes += '\n';
  }
  return bytes;
}

struct Shape {
  unsigned threads;
  std::size_t chunk_bytes;
  std::size_t held_bytes;  // the decoder's: a longer line is read as a long one
};

std::string replies_through_pipeline(std::string_view input, ByteOrder order, const ReadPlan& plan,
                                     const Shape& shape, PipelineResult& result) {
  ScriptedSource source(input, plan);
  ScriptedSink sink({});
  Utf16Lines lines(source, order, shape.held_bytes);
  const PipelineOptions options{shape.threads, shape.chunk_bytes};
  ChunkStore store(options.chunk_bytes);
  result = answer_stream(lines, sink, options, store);
  EXPECT_EQ(source.reads_without_wait(), 0U) << "read again after would-block without waiting";
  return sink.taken();
}

// Reads of one byte, of three (half a character and more), of random sizes,
// with pauses, with would-block results foreseen and not, and whole reads.
std::vector<ReadPlan> read_plans() {
  return {
      ReadPlan{1, true},
      ReadPlan{3, true},
      ReadPlan{97, false, 0, 0, 0, SIZE_MAX, 3},
      ReadPlan{300, false, 0, 7, 0, SIZE_MAX, 11},
      ReadPlan{200, false, 0, 0, 3, SIZE_MAX, 13},
      ReadPlan{200, false, 0, 0, 3, SIZE_MAX, 29, true},
      ReadPlan{1 << 20, true},
  };
}

TEST(Utf16LinesTest, RepliesAreThoseOfTheSameTextInBytes) {
  const std::u16string text = generated_text(20261225, 800);
  const std::string expected = line_replies(as_bytes(text));
  for (const ByteOrder order : {ByteOrder::little_endian, ByteOrder::big_endian}) {
    const std::string input = utf16(text, order);
    for (const Shape shape : {Shape{1, 64, 16}, Shape{2, 61, 100}, Shape{4, 256, 1},
                              Shape{16, 4096, 333}, Shape{3, 65536, Utf16Lines::kHeldBytes}}) {
      for (const ReadPlan& plan : read_plans()) {
        PipelineResult result{};
        const std::string replies = replies_through_pipeline(input, order, plan, shape, result);
        EXPECT_EQ(result.outcome, Outcome::answered);
        EXPECT_TRUE(replies == expected)
            << shape.threads << " threads, chunks of " << shape.chunk_bytes << ", lines held to "
            << shape.held_bytes << ", reads of up to " << plan.most << ": " << replies.size()
            << " reply bytes instead of " << expected.size();
      }
    }
  }
}

// A read that fails at any byte: the lines decoded to their LF before it are
// answered, the one it cut short is not, and the failure is the pipeline's.
TEST(Utf16LinesTest, FailedReadAnswersTheLinesReadToTheirLf) {
  const std::string bytes =
      "2,3.4\n" + std::string(40, ' ') + "1,2\n\n7,1\r\n0," + std::string(50, '9') + "\n4,1";
  const std::string input = utf16(widened(bytes), ByteOrder::little_endian);
  const ExpectedReplies expected(bytes);
  for (std::size_t fail_at = 0; fail_at <= input.size(); ++fail_at) {
    for (const std::size_t held : {std::size_t{8}, Utf16Lines::kHeldBytes}) {
      ReadPlan plan{5, false, 0, 0, 0, fail_at, fail_at};
      PipelineResult result{};
      const std::string replies = replies_through_pipeline(input, ByteOrder::little_endian, plan,
                                                           Shape{2, 16, held}, result);
      EXPECT_EQ(result.outcome, Outcome::read_failed) << fail_at;
      EXPECT_EQ(result.error, ECONNRESET);
      EXPECT_EQ(replies, expected.to_whole_lines(fail_at / 2)) << "failing at byte " << fail_at;
    }
  }
}

// A coprocess writing UTF-16 a line at a time: at every read that would wait,
// the replies to the lines it sent are out.
TEST(Utf16LinesTest, RepliesAreOutBeforeAReadWaits) {
  const std::string bytes = "2,3.4\n7,1\n0,5\r\n\n3,2\n";
  const std::string input = utf16(widened(bytes), ByteOrder::big_endian);
  ScriptedSource source(input, ReadPlan{2, true, 0, 1});
  ScriptedSink sink({});
  const ExpectedReplies expected(bytes);
  source.on_wait([&](std::size_t given) {
    EXPECT_EQ(sink.taken(), expected.to_whole_lines(given / 2)) << "at byte " << given;
  });
  Utf16Lines lines(source, ByteOrder::big_endian);
  ChunkStore store(64);
  EXPECT_EQ(answer_stream(lines, sink, PipelineOptions{1, 64}, store).outcome, Outcome::answered);
  EXPECT_EQ(sink.taken(), expected.all());
  EXPECT_GT(source.waits_checked(), 5U);
}

}  // namespace
}  // namespace price::batch
