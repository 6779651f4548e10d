// The common line's shortcuts, over the whole of what each one takes, and the
// edges of what the common line takes. A plain program, so that every
// toolchain builds it: it prints its counts and exits 1 on a difference.
//
// - Its reply: every price in half units that a common line can have is
//   written by
//   write_price_line as printf's "%.2f" writes it, and as write_reply_line
//   writes that price: every tabled price, and in every area the price of
//   every count of units up to kMaxHalvedUnits.
// - Its rule: those prices in half units by tariff_halves are twice
//   tariff_price's, exactly; and every float quantity from +0 up to
//   kMaxHalvedQuantity has a hundredfold quantity that fits, its
//   units_of_fitting_quantity are its chargeable_units, and they are at most
//   kMaxHalvedUnits.
// - Its edges: every short decimal of up to 4 digits is framed as a common
//   line (each area digit, spaces, a CR or none), and every text made from
//   that line by replacing one of its characters by each of the 256 byte
//   values, or by putting each byte value before, inside or after it, is
//   answered by reply_to_lines as the general reader answers each of its lines,
//   both as the whole text and with more text after it; and its replies ended
//   by CR LF are those replies with a CR before each LF; and reply_to_request
//   answers it, and it without its LF or CR LF, as a whole request, as the
//   general reader answers the same bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "chargeable_units.hpp"
#include "common_line.hpp"
#include "exhaustive_proof.hpp"
#include "float_bits.hpp"
#include "general_reply.hpp"
#include "line_end.hpp"
#include "line_replies.hpp"
#include "reply.hpp"
#include "reply_chain.hpp"
#include "short_decimal.hpp"
#include "target_system.hpp"
#include "tariff.hpp"

namespace price {
namespace {

// What differed, as text.
using Shown = std::array<char, 64>;
using Tally = testing::Tally<Shown>;

void record(Tally& tally, bool same, std::string_view what) {
  tally.count();
  if (same) {
    return;
  }
  // Shown with every byte that is not printable as \xHH.
  Shown text{};
  std::size_t at = 0;
  for (const char c : what) {
    const auto byte = static_cast<unsigned char>(c);
    if (at + 5 >= text.size()) {
      break;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      text[at++] = c;
    } else {
      at += static_cast<std::size_t>(std::snprintf(text.data() + at, 5, "\\x%02x", byte));
    }
  }
  text[at] = '\0';
  tally.differ(text);
}

// Runs check(item, tally) for items 0 to count - 1 on every core and returns
// the differences, having printed the counts and the first differences.
template <typename Check>
std::uint64_t check_everywhere(const char* what, std::uint64_t count, std::uint64_t share,
                               Check check) {
  const auto proof = testing::run_proof<Tally>(
      count, share, [check](std::uint64_t first, std::uint64_t end, Tally& tally) {
        for (std::uint64_t item = first; item < end; ++item) {
          check(item, tally);
        }
      });
  testing::print_summary(
      proof,
      [what](const Tally& tally) {
        std::printf(": %llu %s checked, %llu differ\n",
                    static_cast<unsigned long long>(tally.counts[0]), what,
                    static_cast<unsigned long long>(tally.differences));
      },
      [](const Shown& text) { std::printf("  differs: %s\n", text.data()); });
  return proof.tally.differences;
}

// printf is checked against every price on the systems whose C library
// prints in reasonable time; Windows' C runtime under Wine is slow, and the
// reply is written by integer arithmetic alone, the same on every system.
bool checks_printf() { return testing::target_system() != testing::System::windows; }

// The reply line to a price as printf's "%.2f" writes it.
bool is_printfs(float price, std::string_view line) {
  std::array<char, kReplyBufferSize> printed{};
  const int length =
      std::snprintf(printed.data(), printed.size(), "Price: %.2f\n", static_cast<double>(price));
  return length > 0 && std::string_view(printed.data(), static_cast<std::size_t>(length)) == line;
}

std::string_view price_line(std::uint32_t halves, std::array<char, kReplyBufferSize>& line) {
  const char* const end = write_price_line(halves, line.data());
  return {line.data(), static_cast<std::size_t>(end - line.data())};
}

// Every tabled text, as printf writes it, on every system.
void check_tabled_price(std::uint64_t item, Tally& tally) {
  const auto halves = static_cast<std::uint32_t>(item);
  std::array<char, kReplyBufferSize> line{};
  const std::string_view written = price_line(halves, line);
  record(tally, is_printfs(static_cast<float>(halves) / 2.0F, written), written);
}

// In each area, each count of units up to kMaxHalvedUnits: its price in half
// units is twice the tariff's, and written as write_reply_line writes the
// tariff's price, and as printf does.
void check_halved_price(std::uint64_t item, Tally& tally) {
  constexpr std::uint64_t kUnitCounts = std::uint64_t{kMaxHalvedUnits} + 1;
  const auto area_code = static_cast<std::int32_t>(item / kUnitCounts);
  const auto units = static_cast<std::int32_t>(item % kUnitCounts);
  const float price = tariff_price(area_code, units);
  const std::uint32_t halves = tariff_halves(area_code, units);
  std::array<char, kReplyBufferSize> line{};
  const std::string_view written = price_line(halves, line);
  char general[kReplyBufferSize];
  const bool same = static_cast<double>(price) * 2.0 == static_cast<double>(halves) &&
                    format_reply({ReplyKind::price, price}, general) == written &&
                    (!checks_printf() || is_printfs(price, written));
  std::array<char, 64> what{};
  if (!same) {
    std::snprintf(what.data(), what.size(), "area %d, %d units", area_code, units);
  }
  record(tally, same, what.data());
}

// Every quantity from +0 up to kMaxHalvedQuantity: its hundredfold quantity
// fits, and its units, the same both ways, are at most kMaxHalvedUnits.
void check_fitting_units(std::uint64_t item, Tally& tally) {
  const float quantity = testing::float_from_bits(static_cast<std::uint32_t>(item));
  const std::optional<std::int32_t> units = chargeable_units(quantity);
  const bool same = units && *units == units_of_fitting_quantity(quantity) &&
                    *units <= kMaxHalvedUnits && *units >= 0;
  std::array<char, 64> what{};
  if (!same) {
    std::snprintf(what.data(), what.size(), "quantity %.9g", static_cast<double>(quantity));
  }
  record(tally, same, what.data());
}

// The short decimals of up to 4 digits, with no point or a point at each place
// before, among or after the digits: 10 * 3 + 100 * 4 + 1000 * 5 + 10000 * 6.
constexpr int kEdgeDigits = 4;
constexpr std::uint64_t kEdgeTexts = 65'430;

struct Line {
  std::array<char, 32> chars{};
  std::size_t length = 0;
};

// The short decimal numbered `item`, framed as a common line: the area digit,
// the spaces and the CR vary with the number, so that each frame meets every
// kind of text.
Line edge_line(std::uint64_t item) {
  std::uint64_t rest = item;
  int digit_count = 1;
  // Of digit_count digits: 10^digit_count numbers, each with digit_count + 2
  // places or none for the point.
  for (std::uint64_t numbers = 10;; numbers *= 10, ++digit_count) {
    const std::uint64_t texts = numbers * (static_cast<std::uint64_t>(digit_count) + 2);
    if (rest < texts) {
      break;
    }
    rest -= texts;
  }
  const std::uint64_t point_places = static_cast<std::uint64_t>(digit_count) + 2;
  const auto point = static_cast<int>(rest % point_places) - 1;  // -1: none
  std::uint64_t number = rest / point_places;
  std::array<char, kEdgeDigits> digits{};
  for (int at = digit_count - 1; at >= 0; --at, number /= 10) {
    digits[static_cast<std::size_t>(at)] = static_cast<char>('0' + number % 10);
  }
  Line line;
  const auto put = [&line](char c) { line.chars[line.length++] = c; };
  put(static_cast<char>('0' + item % 10));
  put(',');
  for (std::uint64_t spaces = (item / 10) % 3; spaces > 0; --spaces) {
    put(' ');
  }
  for (int at = 0; at < digit_count; ++at) {
    if (at == point) {
      put('.');
    }
    put(digits[static_cast<std::size_t>(at)]);
  }
  if (point == digit_count) {
    put('.');
  }
  if ((item / 30) % 2 != 0) {
    put('\r');
  }
  put('\n');
  return line;
}

// After a text, so that a reader reading ahead finds more than the line: an
// empty line, then digits up to the end.
constexpr std::string_view kMoreText = "\n7777777777777777777777777777777";

// The replies to the lines of a text, each from the general reader alone.
char* general_replies(std::string_view text, char* out) {
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t lf = rest.find('\n');
    out = general_reply_to_line(rest.substr(0, lf), out);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  }
  return out;
}

using Replies = std::array<char, 32 * kReplyBufferSize>;

// Whether the replies ended by CR LF are the LF ones with a CR before each LF.
bool crlf_replies_match(std::string_view text, std::string_view lf_replies) {
  std::array<char, 2 * sizeof(Replies)> replies{};
  const LinesReplied answered = reply_to_lines(text, replies.data(), replies.size(), LineEnd::crlf);
  if (answered.text_used != text.size()) {
    return false;
  }
  const char* crlf = replies.data();
  for (const char c : lf_replies) {
    if (c == '\n' && (crlf == answered.out_end || *crlf++ != '\r')) {
      return false;
    }
    if (crlf == answered.out_end || *crlf++ != c) {
      return false;
    }
  }
  return crlf == answered.out_end;
}

std::string_view lines_answered(std::string_view text, Replies& replies) {
  const LinesReplied answered = reply_to_lines(text, replies.data(), replies.size());
  const auto length = static_cast<std::size_t>(answered.out_end - replies.data());
  // A line left unanswered, or replies ended by CR LF that are not the same
  // replies, make the replies differ.
  const std::string_view answered_replies(replies.data(), length);
  return answered.text_used == text.size() && crlf_replies_match(text, answered_replies)
             ? answered_replies
             : std::string_view();
}

// reply_to_lines against the general reader on each line of the text, alone and
// with kMoreText after it. The lines of kMoreText, an empty one or an end to
// the text's last line and then digits, have the general reader's replies
// after the text's.
bool answered_as_general_reader(const char* text, std::size_t length) {
  std::array<char, 128> whole{};
  std::memcpy(whole.data(), text, length);
  std::memcpy(whole.data() + length, kMoreText.data(), kMoreText.size());
  Replies expected{};
  char* expected_end = general_replies({whole.data(), length}, expected.data());
  Replies replies{};
  if (lines_answered({whole.data(), length}, replies) !=
      std::string_view(expected.data(), static_cast<std::size_t>(expected_end - expected.data()))) {
    return false;
  }
  if (length == 0 || whole[length - 1] == '\n') {
    expected_end = general_reply_to_line({}, expected_end);
  }
  expected_end = general_reply_to_line(kMoreText.substr(1), expected_end);
  return lines_answered({whole.data(), length + kMoreText.size()}, replies) ==
         std::string_view(expected.data(),
                          static_cast<std::size_t>(expected_end - expected.data()));
}

// reply_to_request, which reads a common line where the request lies with
// the request's end as the line's end, against the general reader over the
// same bytes: the text whole, without its last byte (a line's LF) and without
// its last two (CR LF).
bool request_answered_as_general_reader(const char* text, std::size_t length) {
  for (std::size_t cut = 0; cut <= 2 && cut <= length; ++cut) {
    const std::string_view request(text, length - cut);
    std::array<char, kReplyBufferSize> reply{};
    std::array<char, kReplyBufferSize> expected{};
    const char* const end = reply_to_request(request, reply.data());
    const char* const expected_end = general_reply_to_line(request, expected.data());
    if (std::string_view(reply.data(), static_cast<std::size_t>(end - reply.data())) !=
        std::string_view(expected.data(),
                         static_cast<std::size_t>(expected_end - expected.data()))) {
      return false;
    }
  }
  return true;
}

bool answered_as_general_reader_alone_and_as_request(const char* text, std::size_t length) {
  return answered_as_general_reader(text, length) &&
         request_answered_as_general_reader(text, length);
}

void check_edges(std::uint64_t item, Tally& tally) {
  const Line line = edge_line(item);
  std::array<char, 40> text{};
  // The line unchanged, then each character replaced by each byte value.
  for (std::size_t at = 0; at <= line.length; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      if (at == line.length && byte > 0) {
        break;  // the line itself, once
      }
      std::memcpy(text.data(), line.chars.data(), line.length);
      if (at < line.length) {
        text[at] = static_cast<char>(byte);
      }
      record(tally, answered_as_general_reader_alone_and_as_request(text.data(), line.length),
             std::string_view(text.data(), line.length));
    }
  }
  // Each byte value put before each character, and after the last.
  for (std::size_t at = 0; at <= line.length; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::memcpy(text.data(), line.chars.data(), at);
      text[at] = static_cast<char>(byte);
      std::memcpy(text.data() + at + 1, line.chars.data() + at, line.length - at);
      record(tally, answered_as_general_reader_alone_and_as_request(text.data(), line.length + 1),
             std::string_view(text.data(), line.length + 1));
    }
  }
}

int run() {
  std::uint64_t differences = 0;
  differences += check_everywhere("tabled price texts", kTabledHalves, 1 << 12, check_tabled_price);
  differences +=
      check_everywhere("(area, units) pairs priced in half units",
                       5 * (std::uint64_t{kMaxHalvedUnits} + 1), 1 << 16, check_halved_price);
  // The floats from +0 up to the bound are the bit patterns below its own.
  differences +=
      check_everywhere("quantities below kMaxHalvedQuantity",
                       testing::float_bits(kMaxHalvedQuantity), 1 << 20, check_fitting_units);
  differences += check_everywhere("common lines of up to 4 digits and their mutants", kEdgeTexts,
                                  64, check_edges);
  return differences == 0 ? 0 : 1;
}

}  // namespace
}  // namespace price

int main() { return price::run(); }
