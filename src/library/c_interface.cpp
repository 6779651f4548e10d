// The C interface: the programs' own reader, rule and reply writer over the
// caller's bytes and buffer.
#include <price/price.h>

#include <algorithm>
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

namespace {

// The replies to the whole lines of text that fit `room` bytes at out:
// price-batch's loop while the room left holds any reply, then line by line
// through a reply of its own, kept only where it fits.
price::LinesReplied reply_fitting(std::string_view text, char* out, std::size_t room) {
  price::LinesReplied answered = {0, out};
  if (room >= price::kReplyRoom) {
    answered = price::reply_to_lines(text, out, room);
  }
  std::size_t left = room - static_cast<std::size_t>(answered.out_end - out);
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
  return answered;
}

}  // namespace

extern "C" {

std::size_t price_reply(const char* request, std::size_t length, char* reply) {
  const std::string_view bytes =
      length == 0 ? std::string_view() : std::string_view(request, length);
  return static_cast<std::size_t>(price::reply_to_request(bytes, reply) - reply);
}

std::size_t price_replies(const char* lines, std::size_t length, char* replies, std::size_t room,
                          std::size_t* consumed) {
  std::size_t used = 0;
  char* out = replies;
  // The lines a window at a time from the start, a window no longer than the
  // room left (or a reply's room), its whole lines those before its last LF:
  // a call reads the lines it answers and at most a room's bytes after them,
  // or the line after them, never the rest of the input (a loop of calls over
  // a long last line would cost its length each time).
  while (used != length) {
    const std::size_t left = room - static_cast<std::size_t>(out - replies);
    const std::size_t window = std::min(length - used, std::max(left, price::kReplyRoom));
    std::size_t last_lf = std::string_view(lines + used, window).rfind('\n');
    if (last_lf == std::string_view::npos) {
      // A line longer than the window: up to its LF, if it has one.
      const void* const lf = std::memchr(lines + used + window, '\n', length - used - window);
      if (lf == nullptr) {
        break;
      }
      last_lf = static_cast<std::size_t>(static_cast<const char*>(lf) - (lines + used));
    }
    const std::size_t whole = last_lf + 1;
    const price::LinesReplied answered =
        reply_fitting(std::string_view(lines + used, whole), out, left);
    used += answered.text_used;
    out = answered.out_end;
    if (answered.text_used != whole) {
      break;  // the next reply does not fit
    }
  }
  if (consumed != nullptr) {
    *consumed = used;
  }
  return static_cast<std::size_t>(out - replies);
}

price_status price_of(std::int32_t area, float quantity, float* price) {
  const price::PriceResult result = price::price_request(area, quantity);
  if (result.status == price::PriceStatus::priced) {
    *price = result.price;
  }
  return price::status_of(result.status);
}

std::size_t price_of_each(const std::int32_t* areas, const float* quantities, std::size_t count,
                          float* prices, std::uint8_t* statuses) {
  return price::price_each_on_this_processor(areas, quantities, count, prices, statuses);
}

const char* price_version() { return PRICE_VERSION_TEXT; }

}  // extern "C"
