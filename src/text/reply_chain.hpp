// The one chain from a request line's bytes to its reply line, tried in this
// order and in this place alone, as fast_float's parse_number tries its paths:
// the common line (an area digit, a comma, spaces, a short decimal and the
// line's end), read and priced in integers; then the general reader, which
// reads the quantity in place where the number ends inside the line, and digit
// by digit, with fast_float, where it does not. The exhaustive proofs hold
// the chain to the general reader's bytes over everything the common line
// takes.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "common_line.hpp"
#include "general_reply.hpp"
#include "read_and_price.hpp"
#include "reply.hpp"
#include "request_reader.hpp"
#include "tariff.hpp"

namespace price {

// Just after the first LF in [line, end), or `end`. Most lines that are not
// common ones are short: a loop over their first bytes finds the LF sooner
// than a call of memchr would (musl's takes 71 instructions for such a line),
// and memchr takes the rest of a long one.
inline const char* after_lf(const char* line, const char* end) {
  constexpr std::ptrdiff_t kNearby = 16;
  const char* p = line;
  for (; p != end && *p != '\n'; ++p) {
    if (p - line == kNearby) {
      const void* const lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      return lf != nullptr ? static_cast<const char*>(lf) + 1 : end;
    }
  }
  return p != end ? p + 1 : end;
}

// Writes the reply to the line that starts at `line` and ends at its LF, or at
// `end` without one, at `out` (room for kReplyRoom bytes), moves `out`
// past it, and returns where the next line starts: just after the LF, or `end`.
// Always inlined: it is the body of every loop over lines, and a call a line
// (clang's choice) costs a quarter of the line's instructions in saving and
// restoring registers.
[[gnu::always_inline]] inline const char* reply_to_line(const char* line, const char* end,
                                                        char*& out) {
  const CommonLine common = read_common_line(line, end);
  if (common.next != nullptr) {
    out = write_common_line_reply(common, out);
    return common.next;
  }
  // With its LF: a number that ends before it can be read in place.
  const char* const next = after_lf(line, end);
  out = general_reply_to_line(std::string_view(line, static_cast<std::size_t>(next - line)), out);
  return next;
}

// Writes price's reply to a whole request, the bytes of its input and nothing
// after them, at out (room for kReplyRoom bytes), and returns its end: as
// reply_to_line, the common line first, read where it lies with the end of
// the input as its end, then the general reader over it all. What follows a
// request's number is never read.
inline char* reply_to_request(std::string_view request, char* out) {
  const CommonLine common = read_common_line<true>(request.data(), request.data() + request.size());
  if (common.next != nullptr) {
    return write_common_line_reply(common, out);
  }
  return general_reply_to_request(request.data(), request.size(), out);
}

// A feed that gives a block already taken from `feed` first, then the rest of
// `feed`: the general reader starts where the common line gave up, on the
// same bytes.
template <typename Feed>
class ResumedFeed {
 public:
  ResumedFeed(std::string_view first, Feed& feed) : first_(first), feed_(feed) {}
  std::string_view refill() {
    if (!first_.empty()) {
      const std::string_view block = first_;
      first_ = {};
      return block;
    }
    return feed_.refill();
  }

 private:
  std::string_view first_;
  Feed& feed_;
};

struct FeedReply {
  char* end;  // the reply line's end
  // The errno of a read that failed before the reply was known, which leaves
  // the request without one; 0 if none did.
  int error;
  // Bytes of the last block read that follow what was read; none when a read
  // past an area error failed.
  std::optional<std::size_t> unread;
};

// Writes price's reply to the request at the start of a feed at out (room
// for kReplyRoom bytes): the common line when the first block holds one, else
// the general reader over the whole feed. What follows the number is never
// read; what follows the area code, only when `read_past_area_error` asks for
// it (a file, which is never waited on), so that `unread` then starts after
// the request's number whatever its area, as the C library's reader leaves
// it. Feed has refill(), as the reader takes it, and error(), the errno of
// the read that ended it, or 0.
template <typename Feed>
FeedReply reply_to_feed(Feed& feed, bool read_past_area_error, char* out) {
  const std::string_view first = feed.refill();
  const char* const first_end = first.data() + first.size();
  const CommonLine common = read_common_line(first.data(), first_end);
  if (common.next != nullptr) {
    // The number ends at the line's CR or LF; the area code at its comma.
    const char* const number_end = common.next - (common.next[-2] == '\r' ? 2 : 1);
    const bool area_error = !is_tariff_area(common.area_code);
    const char* const read_end =
        area_error && !read_past_area_error ? first.data() + 1 : number_end;
    // Written without the table of price texts, which a program that
    // answers one request would only carry into every start.
    return {write_reply_line(common_line_reply(common), out), 0,
            static_cast<std::size_t>(first_end - read_end)};
  }
  ResumedFeed<Feed> resumed(first, feed);
  RequestReader<ResumedFeed<Feed>> reader(resumed);
  const Reply reply = read_and_price(reader);
  if (feed.error() != 0) {
    return {out, feed.error(), std::nullopt};
  }
  if (reply.kind == ReplyKind::area_error && read_past_area_error) {
    static_cast<void>(reader.read_quantity());
  }
  return {write_reply_line(reply, out), 0,
          feed.error() == 0 ? std::optional<std::size_t>(reader.unread()) : std::nullopt};
}

}  // namespace price
