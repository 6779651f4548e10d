// The reader against the C library's own "%d,%f" reader on a million generated
// requests.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "float_bits.hpp"
#include "request_generator.hpp"
#include "request_reader.hpp"
#include "string_stream.hpp"

namespace price {
namespace {

using testing::float_bits;
using testing::RequestGenerator;
using testing::StringStream;

// Text the C library reads as a number but that is no decimal quantity.
bool is_non_decimal_form(std::string_view quantity_text) {
  std::size_t i = 0;
  if (i < quantity_text.size() && (quantity_text[i] == '+' || quantity_text[i] == '-')) {
    ++i;
  }
  const std::string_view rest = quantity_text.substr(i);
  const auto lower = [&](std::size_t k) {
    return k < rest.size() ? std::tolower(static_cast<unsigned char>(rest[k])) : 0;
  };
  return (lower(0) == '0' && lower(1) == 'x') || lower(0) == 'i' || lower(0) == 'n';
}

// Whether the area code's digits (after an optional sign) name a number outside
// the 32-bit signed range.
bool beyond_32_bits(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\n\r\v\f");
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') {
    ++i;
  }
  while (i < text.size() && text[i] == '0') {
    ++i;
  }
  std::size_t end = i;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
    ++end;
  }
  const std::string_view digits = text.substr(i, end - i);
  const std::string_view limit = negative ? "2147483648" : "2147483647";
  return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

struct Reading {
  AreaCodeRead area;
  QuantityRead quantity;
};

Reading read_request(StringStream& stream) {
  RequestReader reader(stream);
  const AreaCodeRead area = reader.read_area_code();
  return {area, area.status == AreaCodeStatus::missing ? QuantityRead{QuantityStatus::missing, 0.0F}
                                                       : reader.read_quantity()};
}

TEST(ScanfDifferentialTest, ReadsWhatTheCLibraryReads) {
  constexpr std::uint64_t kSeed = 20261222;
  constexpr int kRequests = 1'000'000;
  RequestGenerator generator(kSeed);
  int both_read = 0;
  int quantity_stops = 0;
  int area_stops = 0;
  int by_decision = 0;
  int failures = 0;

  for (int i = 0; i < kRequests && failures < 20; ++i) {
    const std::string text = generator.request();
    int c_area = 0;
    float c_quantity = 0.0F;
    const int assigned = std::sscanf(text.c_str(), "%d,%f", &c_area, &c_quantity);

    StringStream stream(text);
    const auto [area, quantity] = read_request(stream);
    const auto fail = [&](const char* what) {
      ++failures;
      ADD_FAILURE() << what << " for " << ::testing::PrintToString(text) << " (seed " << kSeed
                    << ", request " << i << "): sscanf assigned " << assigned;
    };
    // The text in one block, ended by a LF as a line is: the reader's in-place
    // path where the number ends inside the block, the same reading.
    const std::string line = text + "\n";
    StringStream block(line, line.size());
    const auto [block_area, block_quantity] = read_request(block);
    if (block_area.status != area.status || block_area.value != area.value ||
        block_quantity.status != quantity.status ||
        float_bits(block_quantity.value) != float_bits(quantity.value)) {
      fail("a different reading from one block");
    }

    if (assigned < 1) {
      ++area_stops;
      if (area.status != AreaCodeStatus::missing) {
        fail("an area code read where the C library reads none");
      }
      continue;
    }
    if (area.status == AreaCodeStatus::missing) {
      fail("no area code where the C library reads one");
      continue;
    }
    if (beyond_32_bits(text)) {
      ++by_decision;  // the C library wraps such an area code; ours is too large
      if (area.status != AreaCodeStatus::too_large) {
        fail("an area code beyond 32 bits not refused");
      }
      continue;
    }
    if (area.status != AreaCodeStatus::read || area.value != c_area) {
      fail("a different area code");
      continue;
    }
    const std::size_t comma = text.find(',');
    const std::size_t number = text.find_first_not_of(" \t\n\r\v\f", comma + 1);
    if (assigned == 2 && number != std::string::npos &&
        is_non_decimal_form(std::string_view(text).substr(number))) {
      ++by_decision;  // hexadecimal, infinity or not-a-number: refused
      if (quantity.status != QuantityStatus::missing) {
        fail("a non-decimal quantity not refused");
      }
      continue;
    }
    if (assigned == 1) {
      ++quantity_stops;
      if (quantity.status != QuantityStatus::missing) {
        fail("a quantity read where the C library reads none");
      }
      continue;
    }
    ++both_read;
    if (quantity.status != QuantityStatus::read ||
        float_bits(quantity.value) != float_bits(c_quantity)) {
      fail("a different quantity");
    }
  }
  std::printf(
      "seed %llu: %d requests; both read %d, stopped at the area code %d, at the quantity %d, "
      "decided otherwise %d\n",
      static_cast<unsigned long long>(kSeed), kRequests, both_read, area_stops, quantity_stops,
      by_decision);
}

}  // namespace
}  // namespace price
