// price: reads one request, "area code,quantity", from standard input and writes
// its price, or the reason it has none, as one line on standard output.
#include "answer.hpp"
#include "reply.hpp"
#include "request_reader.hpp"
#include "source_stream.hpp"
#include "standard_streams.hpp"

int main() {
  price::ignore_write_signals();
  price::StandardInput input;
  price::SourceStream stream(input);
  price::RequestReader<price::SourceStream> reader(stream);
  const price::Reply reply = price::answer_request(reader);
  // The reader asks for more input only when the reply depends on it, so a
  // failed read means the request was never read whole: it gets no reply.
  if (stream.error() != 0) {
    price::report_error("price", "cannot read the request", stream.error());
    return 1;
  }
  if (input.is_file()) {
    // The next program to read the file starts just after this request, as
    // the C library's reader leaves it: after an area error, that is past the
    // quantity too. A file never makes the reader wait.
    if (reply.kind == price::ReplyKind::area_error) {
      static_cast<void>(reader.read_quantity());
    }
    if (stream.error() == 0) {
      input.give_back(reader.unread());
    }
  }
  price::StandardOutput output;
  char buffer[price::kReplyBufferSize];
  if (const int error = price::write_all(output, price::format_reply(reply, buffer)); error != 0) {
    price::end_if_reader_gone(error);
    price::report_error("price", "cannot write the reply", error);
    return 1;
  }
  return 0;
}
