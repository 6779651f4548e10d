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
#include "request_reader.hpp"
#include "string_stream.hpp"

namespace price {
namespace {

using testing::float_bits;
using testing::StringStream;

// Builds requests from the pieces of the grammar, and from the pieces that
// nearly fit it.
class RequestGenerator {
 public:
  explicit RequestGenerator(std::uint64_t seed) : random_(seed) {}

  std::string request() {
    std::string text;
    white_space(text);
    sign(text);
    digits(text, pick(0, 3) == 0 ? pick(0, 14) : pick(1, 2));
    separator(text);
    white_space(text);
    quantity(text);
    trailing(text);
    return text;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool one_in(int n) { return pick(1, n) == 1; }
  char one_of(std::string_view choices) {
    return choices[static_cast<std::size_t>(pick(0, static_cast<int>(choices.size()) - 1))];
  }

  void white_space(std::string& text) {
    for (int n = one_in(2) ? 0 : pick(1, 3); n > 0; --n) {
      text += one_of(" \t\n\r\v\f");
    }
  }
  void sign(std::string& text) {
    if (one_in(3)) {
      text += one_of("+-");
      if (one_in(20)) {
        text += one_of("+- ");
      }
    }
  }
  void digits(std::string& text, int count) {
    if (one_in(4)) {
      text.append(static_cast<std::size_t>(pick(1, 3)), '0');
    }
    for (int i = 0; i < count; ++i) {
      text += static_cast<char>('0' + pick(0, 9));
    }
  }
  void separator(std::string& text) {
    if (one_in(10)) {
      const char* const others[] = {"", " ,", ";", ".", ", ", "\t,", ",,", "x"};
      text += others[pick(0, 7)];
    } else {
      text += ',';
    }
  }
  void quantity(std::string& text) {
    if (one_in(30)) {
      const char* const forms[] = {"0x1p3", "0X1A",     "-0x.8", "0x",     "inf",
                                   "-INF",  "Infinity", "nan",   "NaN(7)", "-nAn",
                                   "in",    "i",        "n",     "x",      "."};
      text += forms[pick(0, 14)];
      return;
    }
    sign(text);
    const int before = pick(0, 3) == 0 ? 0 : pick(1, pick(0, 5) == 0 ? 45 : 8);
    digits(text, before);
    if (one_in(2)) {
      text += '.';
      digits(text, pick(0, pick(0, 5) == 0 ? 60 : 8));
    }
    if (one_in(3)) {
      text += one_of("eE");
      if (one_in(2)) {
        text += one_of("+-");
      }
      digits(text, pick(0, 3) == 0 ? 0 : pick(1, one_in(10) ? 12 : 2));
    }
  }
  void trailing(std::string& text) {
    if (one_in(3)) {
      const char* const tails[] = {"\n", "\r\n", " 7", "e", "e+", ".5", "x", ",3", "E-x"};
      text += tails[pick(0, 8)];
    }
  }

  std::mt19937_64 random_;
};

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
    RequestReader reader(stream);
    const AreaCodeRead area = reader.read_area_code();
    const QuantityRead quantity = area.status == AreaCodeStatus::missing
                                      ? QuantityRead{QuantityStatus::missing, 0.0F}
                                      : reader.read_quantity();
    const auto fail = [&](const char* what) {
      ++failures;
      ADD_FAILURE() << what << " for " << ::testing::PrintToString(text) << " (seed " << kSeed
                    << ", request " << i << "): sscanf assigned " << assigned;
    };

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
