// The reader against the C library's own "%d,%f" reader, on one request.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "block_feed.hpp"
#include "float_bits.hpp"
#include "piece_feed.hpp"
#include "request_reader.hpp"

namespace price::testing {

enum class ScanfOutcome {
  both_read,      // both read the area code and the quantity, the same
  area_stop,      // both stop at the area code
  quantity_stop,  // both read the area code and stop at the quantity
  by_decision,    // the C library reads what the program refuses, as decided
  differs,        // a difference: what says which
};

struct ScanfComparison {
  ScanfOutcome outcome;
  const char* what = nullptr;  // with ScanfOutcome::differs
  int assigned = 0;            // what sscanf returned
};

// Text the C library reads as a number but that is no decimal quantity.
inline bool is_non_decimal_form(std::string_view quantity_text) {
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
inline bool beyond_32_bits(std::string_view text) {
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

template <typename Feed>
Reading read_request(Feed& feed) {
  RequestReader reader(feed);
  const AreaCodeRead area = reader.read_area_code();
  const QuantityRead quantity = area.status == AreaCodeStatus::missing
                                    ? QuantityRead{QuantityStatus::missing, 0.0F}
                                    : reader.read_quantity();
  return {area, quantity};
}

inline bool same_reading(const Reading& a, const Reading& b) {
  return a.area.status == b.area.status && a.area.value == b.area.value &&
         a.quantity.status == b.quantity.status &&
         float_bits(a.quantity.value) == float_bits(b.quantity.value);
}

// Reads the text both ways and says how they compare. The program's decisions
// hold where it settled otherwise: an area code beyond 32 bits is too large
// (the C library wraps it), and hexadecimal, infinity and not-a-number are no
// quantity. The reader also takes at most one character past what sscanf read,
// and reads the same from one block, with a line end after it, as it does a
// character at a time (its in-place path against its character path).
inline ScanfComparison compare_with_scanf(const std::string& text) {
  int c_area = 0;
  float c_quantity = 0.0F;
  int consumed = -1;
  const int assigned = std::sscanf(text.c_str(), "%d,%f%n", &c_area, &c_quantity, &consumed);
  const auto differs = [&](const char* what) {
    return ScanfComparison{ScanfOutcome::differs, what, assigned};
  };

  PieceFeed feed(text);
  const Reading reading = read_request(feed);
  const std::size_t taken = feed.taken();  // characters the reader took
  const std::string line = text + "\n";
  BlockFeed block(line);
  if (!same_reading(reading, read_request(block))) {
    return differs("a different reading from one block");
  }
  const AreaCodeRead& area = reading.area;
  const QuantityRead& quantity = reading.quantity;

  if (assigned < 1) {
    return area.status != AreaCodeStatus::missing
               ? differs("an area code read where the C library reads none")
               : ScanfComparison{ScanfOutcome::area_stop, nullptr, assigned};
  }
  if (area.status == AreaCodeStatus::missing) {
    return differs("no area code where the C library reads one");
  }
  if (beyond_32_bits(text)) {
    return area.status != AreaCodeStatus::too_large
               ? differs("an area code beyond 32 bits not refused")
               : ScanfComparison{ScanfOutcome::by_decision, nullptr, assigned};
  }
  if (area.status != AreaCodeStatus::read || area.value != c_area) {
    return differs("a different area code");
  }
  const std::size_t comma = text.find(',');
  const std::size_t number = text.find_first_not_of(" \t\n\r\v\f", comma + 1);
  if (assigned == 2 && number != std::string::npos &&
      is_non_decimal_form(std::string_view(text).substr(number))) {
    return quantity.status != QuantityStatus::missing
               ? differs("a non-decimal quantity not refused")
               : ScanfComparison{ScanfOutcome::by_decision, nullptr, assigned};
  }
  if (assigned == 1) {
    return quantity.status != QuantityStatus::missing
               ? differs("a quantity read where the C library reads none")
               : ScanfComparison{ScanfOutcome::quantity_stop, nullptr, assigned};
  }
  if (quantity.status != QuantityStatus::read ||
      float_bits(quantity.value) != float_bits(c_quantity)) {
    return differs("a different quantity");
  }
  if (consumed < 0 || taken > static_cast<std::size_t>(consumed) + 1) {
    return differs("more than one character taken past the number");
  }
  return {ScanfOutcome::both_read, nullptr, assigned};
}

}  // namespace price::testing
