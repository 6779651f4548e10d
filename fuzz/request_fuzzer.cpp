// Fuzzes the reader and the rule: every input gets exactly one reply line of one
// of the four kinds, and every price is the one the rule's integer derivation
// gives for what was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "float_bits.hpp"
#include "fuzz_check.hpp"
#include "piece_feed.hpp"
#include "read_and_price.hpp"
#include "reference_rule.hpp"
#include "reply.hpp"
#include "request_reader.hpp"

using price::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  price::testing::PieceFeed feed(request);
  const price::Reply reply = price::read_and_price(feed);
  // The reader looks at most one character past what it reads.
  check(feed.taken() <= size);

  char buffer[price::kReplyBufferSize];
  const std::string_view line = price::format_reply(reply, buffer);
  check(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);

  // Read the request again, step by step, to recompute the reply.
  price::testing::PieceFeed again(request);
  price::RequestReader reader(again);
  const price::AreaCodeRead area = reader.read_area_code();
  switch (reply.kind) {
    case price::ReplyKind::area_error:
      check(line == "Error in Area\n");
      check(area.status == price::AreaCodeStatus::too_large ||
            (area.status == price::AreaCodeStatus::read && (area.value < 0 || area.value > 4)));
      return 0;
    case price::ReplyKind::input_error:
      check(line == "Error in Input\n");
      check(area.status == price::AreaCodeStatus::missing ||
            reader.read_quantity().status == price::QuantityStatus::missing);
      return 0;
    case price::ReplyKind::quantity_error:
    case price::ReplyKind::price:
      break;
  }
  check(area.status == price::AreaCodeStatus::read && area.value >= 0 && area.value <= 4);
  const price::QuantityRead quantity = reader.read_quantity();
  check(quantity.status == price::QuantityStatus::read);
  const std::optional<std::uint32_t> expected =
      price::testing::reference_price_bits(area.value, price::testing::float_bits(quantity.value));
  if (reply.kind == price::ReplyKind::quantity_error) {
    check(line == "Error in Quantity\n" && !expected);
    return 0;
  }
  check(expected && *expected == price::testing::float_bits(reply.price));
  // The line shows the price with two decimals, exactly.
  check(line.substr(0, 7) == "Price: " && line.size() > 11);
  check(std::strtod(std::string(line.substr(7)).c_str(), nullptr) ==
        static_cast<double>(reply.price));
  const std::string_view decimals = line.substr(line.size() - 4);
  check(decimals == ".00\n" || decimals == ".50\n");
  return 0;
}
