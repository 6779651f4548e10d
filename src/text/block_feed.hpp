// One block of bytes as the request reader's feed: all of it at the first
// refill, then the end, as if standard input held these bytes and nothing
// more. A line of a buffer, or a request a program hands the library.
#pragma once

#include <string_view>
#include <utility>

namespace price {

class BlockFeed {
 public:
  explicit BlockFeed(std::string_view block) : block_(block) {}
  std::string_view refill() { return std::exchange(block_, std::string_view()); }

 private:
  std::string_view block_;
};

}  // namespace price
