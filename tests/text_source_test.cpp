// An input's byte order mark, and UTF-16 text read as the same text in UTF-8,
// driven with chosen read sizes, pauses, would-block results and failures,
// through the line pipeline: the replies are those of the same text in UTF-8.
#include "text_source.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chunk.hpp"
#include "line_reference.hpp"
#include "pipeline.hpp"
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

// Every byte the source gives, read through a TextSource that finds the mark,
// into a buffer of `room` bytes at a time.
std::string decoded(std::string_view input, const ReadPlan& plan, std::size_t room = 7) {
  ScriptedSource source(input, plan);
  TextSource text(source);
  std::string out;
  char buffer[7];
  for (;;) {
    const ReadResult result = text.read(buffer, room);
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
  std::string utf8;  // the same text in UTF-8
};

// Each character is its UTF-8, on either side of each length's bound; a
// surrogate without its pair is U+FFFD, wherever it stands.
TEST(Utf16SourceTest, CharactersAreTheirUtf8) {
  const TextCase cases[] = {
      {"ascii", u"2,3.4\r\n7,1\n", "2,3.4\r\n7,1\n"},
      {"last_of_one_byte", u"2,3.4\u007f\n", "2,3.4\x7f\n"},
      {"first_of_two_bytes", u"2,3.4\u0080\n", "2,3.4\xc2\x80\n"},
      {"two_and_three_bytes", u"\u07ff\u08002,1\n",
       "\xdf\xbf\xe0\xa0\x80"
       "2,1\n"},
      {"euro", u"2,3.4 \u20ac\n", "2,3.4 \xe2\x82\xac\n"},
      {"beyond_u_ffff", u"2,3\U0001F600.4\n", "2,3\xf0\x9f\x98\x80.4\n"},
      {"high_surrogate_alone",
       u"2,\xd800"
       u"3.4\n",
       "2,\xef\xbf\xbd"
       "3.4\n"},
      {"low_surrogate_alone",
       u"\xdc00"
       u"2,3.4\n",
       "\xef\xbf\xbd"
       "2,3.4\n"},
      {"high_surrogate_at_the_end", u"0,1\n\xdbff", "0,1\n\xef\xbf\xbd"},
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
        for (const std::size_t room : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
          SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(most) + " into " +
                       std::to_string(room));
          EXPECT_EQ(decoded(marked(c.text, order), ReadPlan{most, true}, room), c.utf8);
        }
      }
    }
  }
}

// Half a character at the end is U+FFFD, after a short line or a long one.
TEST(Utf16SourceTest, HalfACharacterAtTheEndIsAReplacement) {
  const std::u16string long_blanks(Utf16Source::kRawBytes + 10, u' ');
  for (const std::u16string& last : {std::u16string(u"2,3"), u"2," + long_blanks + u"3"}) {
    for (const std::size_t most : {std::size_t{1}, std::size_t{4096}}) {
      EXPECT_EQ(decoded(std::string(kLittleEndianMark) +
                            utf16(u"0,1\n" + last, ByteOrder::little_endian) + "\x34",
                        ReadPlan{most, true}),
                "0,1\n" + std::string(last.begin(), last.end()) + "\xef\xbf\xbd")
          << last.size() << " characters, reads of " << most;
    }
  }
}

TEST(Utf16SourceTest, WithoutAMarkTheBytesStayAsTheyAre) {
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

// A text in both forms, built a piece at a time.
struct BothForms {
  std::u16string utf16;
  std::string utf8;
  void add(std::string_view ascii) {
    utf16 += widened(ascii);
    utf8 += ascii;
  }
  void add(std::u16string_view text, std::string_view text_utf8) {
    utf16 += text;
    utf8 += text_utf8;
  }
};

// Generated requests, characters beyond ASCII (before, inside and after a
// request, and beyond U+FFFF), surrogates alone, and lines far longer than a
// chunk: blanks, digits, and text after the request.
BothForms generated_text(std::uint64_t start, int count) {
  testing::RequestGenerator generator(start);
  BothForms text;
  for (int i = 0; i < count; ++i) {
    text.add(generator.request());
    text.add(i % 5 == 4 ? "\r\n" : "\n");
    if (i % 41 == 7) {
      text.add("2," + std::string(static_cast<std::size_t>(200 + i % 300), '1') + "\n");
    }
    if (i % 43 == 3) {
      text.add(std::string(static_cast<std::size_t>(300 + i % 50), ' ') + "0,1.5\n");
    }
    if (i % 47 == 5) {
      text.add("3,2" + std::string(400, 'x'));
      text.add(u"\u00e9\n", "\xc3\xa9\n");
    }
    if (i % 53 == 11) {
      text.add("7,1" + std::string(300, ' ') + "\n4,1e" + std::string(300, '0') + "39\n");
    }
    if (i % 59 == 13) {
      text.add("2,3.4 ");
      text.add(u"\u20ac\n", "\xe2\x82\xac\n");
    }
    if (i % 61 == 17) {
      text.add(
          u"\u0080"
          u"2,1\n2,\U0001F600"
          u"3.4\n",
          "\xc2\x80"
          "2,1\n2,\xf0\x9f\x98\x80"
          "3.4\n");
      text.add(
          u"1,2\xd800\n0,\xdc00"
          u"1\n",
          "1,2\xef\xbf\xbd\n0,\xef\xbf\xbd"
          "1\n");
    }
  }
  text.add("4,17.25");  // the last line without its LF
  return text;
}

struct Shape {
  unsigned threads;
  std::size_t chunk_bytes;
};

std::string replies_through_pipeline(std::string_view input, ByteOrder order, const ReadPlan& plan,
                                     const Shape& shape, PipelineResult& result) {
  ScriptedSource source(input, plan);
  ScriptedSink sink({});
  Utf16Source text(source, order);
  const PipelineOptions options{shape.threads, shape.chunk_bytes};
  ChunkStore store(options.chunk_bytes);
  result = answer_stream(text, sink, options, store);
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

TEST(Utf16SourceTest, RepliesAreThoseOfTheSameTextInUtf8) {
  const BothForms text = generated_text(20261225, 800);
  const std::string expected = line_replies(text.utf8);
  for (const ByteOrder order : {ByteOrder::little_endian, ByteOrder::big_endian}) {
    const std::string input = utf16(text.utf16, order);
    for (const Shape shape :
         {Shape{1, 64}, Shape{2, 61}, Shape{4, 256}, Shape{16, 4096}, Shape{3, 65536}}) {
      for (const ReadPlan& plan : read_plans()) {
        PipelineResult result{};
        const std::string replies = replies_through_pipeline(input, order, plan, shape, result);
        EXPECT_EQ(result.outcome, Outcome::answered);
        EXPECT_TRUE(replies == expected)
            << shape.threads << " threads, chunks of " << shape.chunk_bytes << ", reads of up to "
            << plan.most << ": " << replies.size() << " reply bytes instead of " << expected.size();
      }
    }
  }
}

// A read that fails at any byte: the lines decoded to their LF before it are
// answered, the one it cut short is not, and the failure is the pipeline's.
TEST(Utf16SourceTest, FailedReadAnswersTheLinesReadToTheirLf) {
  const std::string bytes =
      "2,3.4\n" + std::string(40, ' ') + "1,2\n\n7,1\r\n0," + std::string(50, '9') + "\n4,1";
  const std::string input = utf16(widened(bytes), ByteOrder::little_endian);
  const ExpectedReplies expected(bytes);
  for (std::size_t fail_at = 0; fail_at <= input.size(); ++fail_at) {
    for (const std::size_t chunk_bytes : {std::size_t{8}, std::size_t{16}}) {
      ReadPlan plan{5, false, 0, 0, 0, fail_at, fail_at};
      PipelineResult result{};
      const std::string replies = replies_through_pipeline(input, ByteOrder::little_endian, plan,
                                                           Shape{2, chunk_bytes}, result);
      EXPECT_EQ(result.outcome, Outcome::read_failed) << fail_at;
      EXPECT_EQ(result.error, ECONNRESET);
      EXPECT_EQ(replies, expected.to_whole_lines(fail_at / 2)) << "failing at byte " << fail_at;
    }
  }
}

// A coprocess writing UTF-16 a line at a time: at every read that would wait,
// the replies to the lines it sent are out.
TEST(Utf16SourceTest, RepliesAreOutBeforeAReadWaits) {
  const std::string bytes = "2,3.4\n7,1\n0,5\r\n\n3,2\n";
  const std::string input = utf16(widened(bytes), ByteOrder::big_endian);
  ScriptedSource source(input, ReadPlan{2, true, 0, 1});
  ScriptedSink sink({});
  const ExpectedReplies expected(bytes);
  source.on_wait([&](std::size_t given) {
    EXPECT_EQ(sink.taken(), expected.to_whole_lines(given / 2)) << "at byte " << given;
  });
  Utf16Source text(source, ByteOrder::big_endian);
  ChunkStore store(64);
  EXPECT_EQ(answer_stream(text, sink, PipelineOptions{1, 64}, store).outcome, Outcome::answered);
  EXPECT_EQ(sink.taken(), expected.all());
  EXPECT_GT(source.waits_checked(), 5U);
}

}  // namespace
}  // namespace price::batch
