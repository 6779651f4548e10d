// The common request line, answered without the general reader.
#pragma once

#include <cstdint>

#include "chargeable_units.hpp"
#include "pricing.hpp"
#include "reply.hpp"
#include "short_decimal.hpp"
#include "tariff.hpp"

namespace price {

struct CommonLine {
  const char* next;  // just after the line's LF; null when the line is not a common one
  std::int32_t area_code;
  ShortDecimal quantity;
};

// A common line is an area digit, a comma, any number of spaces, a short
// decimal and the line's end, LF or CR LF: the shape of nearly every request
// that a program writes. Every other line, from [first, last), is left to the
// general reader. With kLastEndsLine, where `last` is the end of the whole
// input (a request given alone), it ends a line as a LF does, and `next` is
// `last`. Always inlined, as the short decimal's reader in it: clang's
// link-time inliner otherwise leaves one of them a call in the loop over
// lines (143.6 to 153.6 instructions a line against 120.4 in the musl build).
template <bool kLastEndsLine = false>
[[gnu::always_inline]] inline CommonLine read_common_line(const char* first, const char* last) {
  constexpr CommonLine kNotCommon = {nullptr, 0, {}};
  if (last - first < (kLastEndsLine ? 3 : 4)) {
    return kNotCommon;  // the shortest is "0,0\n", or "0,0" at the end
  }
  const auto area_code = static_cast<std::int32_t>(static_cast<unsigned char>(first[0])) - '0';
  if (static_cast<unsigned>(area_code) > 9 || first[1] != ',') {
    return kNotCommon;
  }
  // The spaces: first + 2 lies before `last`, by the length checked above.
  const char* p = first + 2;
  while (*p == ' ' && ++p != last) {
  }
  ShortDecimalRead quantity;
  if constexpr (kLastEndsLine) {
    quantity = read_short_decimal_alone(p, last);
  } else {
    quantity = read_short_decimal(p, last);
  }
  p = quantity.end;
  if (p == nullptr) {
    return kNotCommon;
  }
  // The decimal given field by field: copied whole, GCC packs its two fields
  // into one register and unpacks them through the stack, 5 instructions a
  // line.
  if (kLastEndsLine && p == last) {
    return {last, area_code, {quantity.decimal.digits, quantity.decimal.fraction_digits}};
  }
  if (*p == '\r' && p + 1 != last) {
    ++p;
  }
  if (*p != '\n') {
    return kNotCommon;
  }
  return {p + 1, area_code, {quantity.decimal.digits, quantity.decimal.fraction_digits}};
}

// The reply to a common line: the one the general reader gives it, from the
// same rule. An area digit outside the tariff is an area error, as the general
// reader judges it before the comma.
inline Reply common_line_reply(const CommonLine& line) {
  return reply_of(price_request(line.area_code, short_decimal_value(line.quantity)));
}

// Every quantity from +0 below this one has a hundredfold quantity that fits
// 32 bits and at most kMaxHalvedUnits units (a short decimal is never
// negative).
inline constexpr auto kMaxHalvedQuantity = static_cast<float>(kMaxHalvedUnits - 1);

// Writes the reply line to a common line at out (room for kReplyRoom
// bytes) and returns its end: the bytes of write_reply_line(common_line_reply(line)).
// Nearly every common line is in the tariff with a quantity below
// kMaxHalvedQuantity: its price is reckoned in half units, in integers, and
// written from the table.
inline char* write_common_line_reply(const CommonLine& line, char* out) {
  const float quantity = short_decimal_value(line.quantity);
  if (is_tariff_area(line.area_code) && quantity < kMaxHalvedQuantity) {
    return write_price_line(tariff_halves(line.area_code, units_of_fitting_quantity(quantity)),
                            out);
  }
  return write_reply_line(reply_of(price_request(line.area_code, quantity)), out);
}

}  // namespace price
