// The C interface: the programs' own reader, rule and reply writer over the
// caller's bytes and buffer.
#include <price/price.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "line_answers.hpp"
#include "pricing.hpp"
#include "reply.hpp"
#include "reply_chain.hpp"

namespace {

// The status price_of gives for the reply to values already read, which are
// never an input error; without a branch, as price_of_each takes it too.
constexpr price_status status_of(price::ReplyKind kind) {
  return kind == price::ReplyKind::price        ? PRICE_OK
         : kind == price::ReplyKind::area_error ? PRICE_AREA_ERROR
                                                : PRICE_QUANTITY_ERROR;
}

// The count of prices is kept in 32 bits, a block at a time, as a count as
// wide as size_t would keep the loop from being vectorised.
template <bool keep_statuses>
std::size_t price_each(const std::int32_t* areas, const float* quantities, std::size_t count,
                       float* prices, std::uint8_t* statuses) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::size_t priced = 0;
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t end = count - start < kBlock ? count : start + kBlock;
    std::uint32_t block_priced = 0;
    for (std::size_t i = start; i < end; ++i) {
      const price::Reply reply = price::price_request_in_lanes(areas[i], quantities[i]);
      const bool is_price = reply.kind == price::ReplyKind::price;
      prices[i] = is_price ? reply.price : std::numeric_limits<float>::quiet_NaN();
      if constexpr (keep_statuses) {
        statuses[i] = static_cast<std::uint8_t>(status_of(reply.kind));
      }
      block_priced += static_cast<std::uint32_t>(is_price);
    }
    priced += block_priced;
  }
  return priced;
}

static_assert(PRICE_REPLY_MAX >= price::kReplyRoom, "a reply line must fit PRICE_REPLY_MAX");

}  // namespace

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
  price::LinesAnswered answered = {0, replies};
  if (room >= price::kReplyRoom) {
    answered = price::answer_lines(text, replies, room);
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
  return status_of(reply.kind);
}

std::size_t price_of_each(const std::int32_t* areas, const float* quantities, std::size_t count,
                          float* prices, std::uint8_t* statuses) {
  return statuses == nullptr ? price_each<false>(areas, quantities, count, prices, statuses)
                             : price_each<true>(areas, quantities, count, prices, statuses);
}

const char* price_version() { return PRICE_VERSION_TEXT; }

}  // extern "C"
