// price: reads one request, "area code,quantity", from standard input and writes
// its price, or the reason it has none, as one line on standard output.
#include <cerrno>
#include <csignal>

#include "answer.hpp"
#include "reply.hpp"
#include "standard_input.hpp"
#include "standard_output.hpp"

int main() {
#ifdef SIGPIPE
  // A reader that has gone away is a failed write like any other: reported on
  // standard error with status 1, as on systems without the signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // A failed read ends the request like the end of input: the reply says what
  // was missing.
  price::StandardInputStream input;
  const price::Reply reply = price::answer_request(input);
  if (!price::write_reply(reply)) {
    price::report_error("price", "cannot write the reply", errno);
    return 1;
  }
  return 0;
}
