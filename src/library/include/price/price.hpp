// The price rule for C++: the C interface of <price/price.h> with a reply that
// holds its own bytes. Header only, over the C functions; C++11 and later.
#ifndef PRICE_PRICE_HPP
#define PRICE_PRICE_HPP

#include <price/price.h>

#include <cstddef>
#include <cstring>
#include <string>
#if __cplusplus >= 201703L
#include <string_view>
#endif

namespace price {

// A reply line, LF included, in storage of its own.
class ReplyLine {
 public:
  ReplyLine(const char* request, std::size_t length) noexcept
      : length_(price_reply(request, length, text_)) {}
  explicit ReplyLine(const char* request) noexcept  // NUL-terminated
      : ReplyLine(request, std::strlen(request)) {}
  explicit ReplyLine(const std::string& request) noexcept
      : ReplyLine(request.data(), request.size()) {}
#if __cplusplus >= 201703L
  explicit ReplyLine(std::string_view request) noexcept
      : ReplyLine(request.data(), request.size()) {}
  std::string_view text() const noexcept { return {text_, length_}; }
#endif
  const char* data() const noexcept { return text_; }
  std::size_t size() const noexcept { return length_; }

 private:
  char text_[PRICE_REPLY_MAX] = {};
  std::size_t length_;
};

}  // namespace price

#endif  // PRICE_PRICE_HPP
