// The texts of price-batch's end-to-end tests: inputs named for a message,
// encoded as UTF-16 or generated, and replies compared line by line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "request_generator.hpp"

namespace price::testing {

// An input as a failure shows it: long inputs are named by their start.
inline std::string describe(std::string_view input) {
  constexpr std::size_t kShown = 40;  // long inputs are named by their start
  std::string text = ::testing::PrintToString(std::string(input.substr(0, kShown)));
  if (input.size() > kShown) {
    text += "... (" + std::to_string(input.size()) + " bytes)";
  }
  return text;
}

// UTF-16 code units as bytes, in the order given, with no mark.
inline std::string utf16_units(std::u16string_view units, bool little_endian) {
  std::string text;
  for (const char16_t unit : units) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    text += little_endian ? std::string{low, high} : std::string{high, low};
  }
  return text;
}

// Text in UTF-16 after its byte order mark, each byte a character.
inline std::string utf16_text(std::string_view bytes, bool little_endian) {
  return (little_endian ? "\xFF\xFE" : "\xFE\xFF") +
         utf16_units(std::u16string(bytes.begin(), bytes.end()), little_endian);
}

// Compares replies, and names the first line where they differ.
inline ::testing::AssertionResult same_replies(const std::string& got,
                                               const std::string& expected) {
  if (got == expected) {
    return ::testing::AssertionSuccess();
  }
  const auto parted = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(parted.first - got.begin());
  const std::size_t line_start = at == 0 ? 0 : got.rfind('\n', at - 1) + 1;
  const auto line_number =
      std::count(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return ::testing::AssertionFailure()
         << "the replies differ at line " << line_number + 1 << ": "
         << ::testing::PrintToString(got.substr(line_start, 40)) << " where "
         << ::testing::PrintToString(expected.substr(line_start, 40)) << " was due (" << got.size()
         << " bytes where " << expected.size() << " were due)";
}

// A line of 60 to 140 KB that the program reads past in pieces: digits,
// blanks or text, before, in or after a request.
inline std::string long_line(std::mt19937_64& random) {
  const std::size_t length = std::uniform_int_distribution<std::size_t>(60'000, 140'000)(random);
  switch (std::uniform_int_distribution<int>(0, 6)(random)) {
    case 0:
      return "2," + std::string(length, '7');
    case 1:
      return "2,0." + std::string(length, '3') + "e2";
    case 2:
      return std::string(length, ' ') + "3,2.3\r";
    case 3:
      return "4,17.25 " + std::string(length, 'x');
    case 4:
      return std::string(length, '0') + "1,2";
    case 5:
      return "0," + std::string(length, '0') + "5";
    default:
      return std::string(length, '9') + ",1";
  }
}

// Generated requests, one a line (a request may hold line ends of its own),
// with a long line in place of about one in `long_every` (none with 0).
inline std::string generated_lines(std::uint64_t start, std::size_t lines, std::size_t long_every) {
  RequestGenerator generator(start);
  std::mt19937_64 random(~start);  // apart from the generator's own
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    if (long_every != 0 && std::uniform_int_distribution<std::size_t>(1, long_every)(random) == 1) {
      text += long_line(random);
    } else {
      text += generator.request();
    }
    text += '\n';
  }
  return text;
}

// Generated requests with no line ends of their own: exactly `lines` lines.
inline std::string short_lines(std::uint64_t start, std::size_t lines) {
  RequestGenerator generator(start);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string request = generator.request();
    std::replace(request.begin(), request.end(), '\n', ' ');
    text += request + '\n';
  }
  return text;
}

// Many lines of the usual shapes: a file of many chunks, which every thread
// reads at its own offsets.
inline std::string many_lines() {
  std::string text;
  for (int i = 0; i < 30'000; ++i) {
    text += "2,3.4\n4, 17.25\r\n7,1\n3,1e2\n0,x\n1,99999999\n";
  }
  return text;
}

}  // namespace price::testing
