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

char* general_reply_to_request(std::string_view request, char* out) {
  constexpr std::size_t kShortRequest = 64;
  if (request.size() >= kShortRequest) {
    return general_reply_to_line(request, out);
  }
  char line[kShortRequest];
  if (!request.empty()) {
    std::memcpy(line, request.data(), request.size());
  }
  line[request.size()] = '\n';
  return general_reply_to_line(std::string_view(line, request.size() + 1), out);
}

}  // namespace price
