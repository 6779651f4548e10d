#include "reply.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "standard_output.hpp"

namespace price {
namespace {

constexpr std::string_view kPricePrefix = "Price: ";

}  // namespace

char* write_reply_line(const Reply& reply, char* out) {
  const auto put = [&out](std::string_view text) {
    out = std::copy(text.begin(), text.end(), out);
    return out;
  };
  switch (reply.kind) {
    case ReplyKind::area_error:
      return put("Error in Area\n");
    case ReplyKind::input_error:
      return put("Error in Input\n");
    case ReplyKind::quantity_error:
      return put("Error in Quantity\n");
    case ReplyKind::price:
      break;
  }
  // Every price is a whole number or a half well below 2^31 in magnitude, so it
  // is written exactly, as "%.2f" writes it, from its count of halves.
  assert(std::fabs(reply.price) < 2147483648.0F);
  const auto halves = static_cast<std::int64_t>(reply.price * 2.0F);
  assert(static_cast<float>(halves) == reply.price * 2.0F);
  std::uint64_t whole = static_cast<std::uint64_t>(halves < 0 ? -halves : halves) / 2;

  char digits[20];
  char* first = std::end(digits);
  do {
    *--first = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);

  put(kPricePrefix);
  if (std::signbit(reply.price)) {
    *out++ = '-';
  }
  put(std::string_view(first, static_cast<std::size_t>(std::end(digits) - first)));
  return put(halves % 2 != 0 ? ".50\n" : ".00\n");
}

std::string_view format_reply(const Reply& reply, char (&buffer)[kReplyBufferSize]) {
  return {buffer, static_cast<std::size_t>(write_reply_line(reply, buffer) - buffer)};
}

bool write_reply(const Reply& reply) {
  char buffer[kReplyBufferSize];
  return write_standard_output(format_reply(reply, buffer));
}

}  // namespace price
