// The C interface: the programs' own reader, rule and reply writer over the
// caller's bytes and buffer.
#include <price/price.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include PRICE_FLOAT_STATUS_HEADER
#include "line_replies.hpp"
#include "price_each.hpp"
#include "pricing.hpp"
#include "reply.hpp"
#include "reply_chain.hpp"

static_assert(PRICE_REPLY_MAX >= price::kReplyRoom, "a reply line must fit PRICE_REPLY_MAX");

extern "C" {

std::size_t price_reply(const char* request, std::size_t length, char* reply) {
  // A null request of no bytes is an empty view: the reader adds no offset
  // to it but 0, and reads nothing. The arguments are the work's inputs, held
  // in the registers they came in: captured, they were moved to others and
  // back for the general reader's call (2 instructions a call).
  return price::keeping_float_status(
      [](const char* text, std::size_t size, char* out) {
        return static_cast<std::size_t>(price::reply_to_request(std::string_view(text, size), out) -
                                        out);
      },
      request, length, reply);
}

std::size_t price_replies(const char* lines, std::size_t length, char* replies, std::size_t room,
                          std::size_t* consumed) {
  std::size_t used = 0;
  const char* const end = price::keeping_float_status([lines, length, replies, room, &used] {
    const price::LinesReplied answered =
        price::reply_to_whole_lines(std::string_view(lines, length), replies, room);
    used = answered.text_used;
    return answered.out_end;
  });
  if (consumed != nullptr) {
    *consumed = used;
  }
  return static_cast<std::size_t>(end - replies);
}

price_status price_of(std::int32_t area, float quantity, float* price) {
  return price::keeping_float_status(
      [price](std::int32_t area_code, float value) {
        const price::PriceResult result = price::price_request(area_code, value);
        if (result.status == price::PriceStatus::priced) {
          *price = result.price;
        }
        return price::status_of(result.status);
      },
      area, quantity);
}

std::size_t price_of_each(const std::int32_t* areas, const float* quantities, std::size_t count,
                          float* prices, std::uint8_t* statuses) {
  return price::keeping_float_status([=] {
    return price::price_each_on_this_processor(areas, quantities, count, prices, statuses);
  });
}

const char* price_version() { return PRICE_VERSION_TEXT; }

}  // extern "C"
