// The reply to one request read from a feed.
#pragma once

#include "pricing.hpp"
#include "reply.hpp"
#include "request_reader.hpp"
#include "tariff.hpp"

namespace price {

// The area code is judged before anything after it is read: an area code outside
// the tariff is an area error whatever follows it. Declared inline: GCC weighs
// a template that is not by a smaller limit, and then calls it from
// general_reply_to_line, a call a line.
template <typename Feed>
[[nodiscard]] inline Reply read_and_price(RequestReader<Feed>& reader) {
  const AreaCodeRead area_code = reader.read_area_code();
  if (area_code.status == AreaCodeStatus::missing) {
    return {ReplyKind::input_error, 0.0F};
  }
  if (area_code.status == AreaCodeStatus::too_large || !is_tariff_area(area_code.value)) {
    return {ReplyKind::area_error, 0.0F};
  }
  const QuantityRead quantity = reader.read_quantity();
  if (quantity.status == QuantityStatus::missing) {
    return {ReplyKind::input_error, 0.0F};
  }
  return reply_of(price_request(area_code.value, quantity.value));
}

template <typename Feed>
[[nodiscard]] Reply read_and_price(Feed& feed) {
  RequestReader<Feed> reader(feed);
  return read_and_price(reader);
}

}  // namespace price
