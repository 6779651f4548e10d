// The price rule for C++: the C interface of <price/price.h> with a reply that
// holds its own bytes. Header only, over the C functions.
#ifndef PRICE_PRICE_HPP
#define PRICE_PRICE_HPP

#include <price/price.h>

#include <cstddef>
#include <string_view>

namespace price {

// A reply line, LF included, in storage of its own.
class ReplyLine {
 public:
  explicit ReplyLine(std::string_view request) noexcept
      : length_(price_reply(request.data(), request.size(), text_)) {}
  [[nodiscard]] std::string_view text() const noexcept { return {text_, length_}; }

 private:
  char text_[PRICE_REPLY_MAX] = {};
  std::size_t length_;
};

}  // namespace price

#endif  // PRICE_PRICE_HPP
