#include "general_reply.hpp"

#include "block_feed.hpp"
#include "read_and_price.hpp"
#include "reply.hpp"

namespace price {

char* general_reply_to_line(std::string_view line, char* out) {
  // The line is the whole of a request's input: it ends where the line ends.
  BlockFeed feed(line);
  return write_reply_line(read_and_price(feed), out);
}

}  // namespace price
