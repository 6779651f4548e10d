// The C interface: the programs' own reader, rule and reply writer over the
// caller's bytes and buffer.
#include <price/price.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "line_replies.hpp"
#include "price_each.hpp"
#include "pricing.hpp"
#include "reply.hpp"
#include "reply_chain.hpp"

static_assert(PRICE_REPLY_MAX >= price::kReplyRoom, "a reply line must fit PRICE_REPLY_MAX");

extern "C" {

std::size_t price_reply(const char* request, std::size_t length, char* reply) {
  const std::string_view bytes =
      length == 0 ? std::string_view() : std::string_view(request, length);
  return static_cast<std::size_t>(price::reply_to_request(bytes, reply) - reply);
}

std::size_t price_replies(const char* lines, std::size_t length, char* replies, std::size_t room,
                          std::size_t* consumed) {
  // Only the lines ended by LF: the text up to the last LF.
  std::size_t whole = length;
  while (whole != 0 && lines[whole - 1] != '\n') {
    --whole;
  }
  const std::string_view text = whole == 0 ? std::string_view() : std::string_view(lines, whole);
  // price-batch's loop while the room left holds any reply, then line by line
  // through a reply of its own, kept only where it fits.
  price::LinesReplied answered = {0, replies};
  if (room >= price::kReplyRoom) {
    answered = price::reply_to_lines(text, replies, room);
  }
  std::size_t left = room - static_cast<std::size_t>(answered.out_end - replies);
  while (answered.text_used != text.size()) {
    const char* const line = text.data() + answered.text_used;
    char reply[price::kReplyRoom];
    char* reply_end = reply;
    const char* const next = price::reply_to_line(line, text.data() + text.size(), reply_end);
    const auto reply_length = static_cast<std::size_t>(reply_end - reply);
    if (reply_length > left) {
      break;
    }
    std::memcpy(answered.out_end, reply, reply_length);
    answered.out_end += reply_length;
    answered.text_used += static_cast<std::size_t>(next - line);
    left -= reply_length;
  }
  if (consumed != nullptr) {
    *consumed = answered.text_used;
  }
  return static_cast<std::size_t>(answered.out_end - replies);
}

price_status price_of(std::int32_t area, float quantity, float* price) {
  const price::Reply reply = price::price_request(area, quantity);
  if (reply.kind == price::ReplyKind::price) {
    *price = reply.price;
  }
  return price::status_of(reply.kind);
}

std::size_t price_of_each(const std::int32_t* areas, const float* quantities, std::size_t count,
                          float* prices, std::uint8_t* statuses) {
  return price::price_each_on_this_processor(areas, quantities, count, prices, statuses);
}

const char* price_version() { return PRICE_VERSION_TEXT; }

}  // extern "C"
