// The reference for every test and fuzzer of price-batch: the reply to a line
// is what price replies to a request whose whole input is that line, read a
// character at a time.
#pragma once

#include <string>
#include <string_view>

#include "piece_feed.hpp"
#include "read_and_price.hpp"
#include "reply.hpp"

namespace price::testing {

// The single-request reply to one line (given without its LF).
inline std::string line_reply(std::string_view line) {
  PieceFeed feed(line);
  char buffer[kReplyBufferSize];
  return std::string(format_reply(read_and_price(feed), buffer));
}

// The replies to every line of the text, in order: a line is the bytes before
// each LF, and the bytes after the last LF, if any, are a last line.
inline std::string line_replies(std::string_view text) {
  std::string replies;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    replies += line_reply(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return replies;
}

// The text with each LF turned into CR LF: replies ended as Windows ends text
// lines.
inline std::string with_crlf(std::string_view text) {
  std::string turned;
  for (const char c : text) {
    if (c == '\n') {
      turned += '\r';
    }
    turned += c;
  }
  return turned;
}

}  // namespace price::testing
