#include "general_reply.hpp"

#include <cstddef>
#include <cstring>

#include "block_feed.hpp"
#include "read_and_price.hpp"
#include "reply.hpp"

namespace price {

char* general_reply_to_line(std::string_view line, char* out) {
  // The line is the whole of a request's input: it ends where the line ends.
  BlockFeed feed(line);
  return write_reply_line(read_and_price(feed), out);
}

char* general_reply_to_request(const char* request, std::size_t size, char* out) {
  constexpr std::size_t kShortRequest = 64;
  if (size >= kShortRequest) {
    return general_reply_to_line(std::string_view(request, size), out);
  }
  char line[kShortRequest];
  if (size != 0) {
    std::memcpy(line, request, size);
  }
  line[size] = '\n';
  return general_reply_to_line(std::string_view(line, size + 1), out);
}

}  // namespace price
