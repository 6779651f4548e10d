// price: reads one request, "area code,quantity", from standard input and writes
// its price, or the reason it has none, as one line on standard output.
#include "reply.hpp"
#include "reply_chain.hpp"
#include "source_feed.hpp"
#include "standard_streams.hpp"

int main() {
  price::ignore_write_signals();
  price::StandardInput input;
  price::SourceFeed feed(input);
  // The next program to read a file starts just after this request, as the
  // C library's reader leaves it: after an area error, that is past the
  // quantity too. A file never makes the reader wait.
  const bool is_file = input.is_file();
  char reply[price::kReplyBufferSize];
  const price::FeedReply replied = price::reply_to_feed(feed, is_file, reply);
  // The reader asks for more input only when the reply depends on it, so a
  // failed read means the request was never read whole: it gets no reply.
  if (replied.error != 0) {
    price::report_error("price", "cannot read the request", replied.error);
    return 1;
  }
  if (is_file && replied.unread) {
    input.give_back(*replied.unread);
  }
  price::StandardOutput output;
  const std::string_view line(reply, static_cast<std::size_t>(replied.end - reply));
  if (const int error = price::write_all(output, line); error != 0) {
    price::end_if_reader_gone(error);
    price::report_error("price", "cannot write the reply", error);
    return 1;
  }
  return 0;
}
