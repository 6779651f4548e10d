#include "reply.hpp"

namespace price {

std::string_view format_reply(const Reply& reply, char (&buffer)[kReplyBufferSize]) {
  switch (reply.kind) {
    case ReplyKind::area_error:
      return "Error in Area\n";
    case ReplyKind::input_error:
      return "Error in Input\n";
    case ReplyKind::quantity_error:
      return "Error in Quantity\n";
    case ReplyKind::price:
      break;
  }
  // Every price is a whole number or a half well below 2^31, so "%.2f" prints it
  // exactly, and in far fewer characters than the buffer holds.
  const int length =
      std::snprintf(buffer, kReplyBufferSize, "Price: %.2f\n", static_cast<double>(reply.price));
  return {buffer, length > 0 ? static_cast<std::size_t>(length) : 0};
}

bool write_reply(const Reply& reply, std::FILE* out) {
  char buffer[kReplyBufferSize];
  const std::string_view line = format_reply(reply, buffer);
  const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  // Flush even after a failed write, so that errno comes from the last attempt.
  return std::fflush(out) == 0 && written;
}

}  // namespace price
