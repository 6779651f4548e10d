// Fuzzes the line framing of price-batch: any input gets exactly one reply line
// per request line, in order, and each is the single-request answer to its line
// (read a character at a time, so the reader's in-place path is checked against
// its character path too).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "answer.hpp"
#include "fuzz_check.hpp"
#include "line_answers.hpp"
#include "reply.hpp"
#include "string_stream.hpp"

using price::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<char> out(price::kMaxReplyLength * (size + 1));
  // Room for the replies to a few lines at a time, so that stopping and going
  // on where it stopped is fuzzed too.
  std::string replies_text;
  for (std::string_view rest = input; !rest.empty();) {
    const price::LinesAnswered answered =
        price::answer_lines(rest, out.data(), 3 * price::kMaxReplyLength);
    check(answered.text_used > 0);
    replies_text.append(out.data(), static_cast<std::size_t>(answered.out_end - out.data()));
    rest.remove_prefix(answered.text_used);
  }
  std::string_view replies(replies_text);

  while (!input.empty()) {
    const std::size_t lf = input.find('\n');
    price::testing::StringStream stream(input.substr(0, lf));
    char buffer[price::kReplyBufferSize];
    const std::string_view expected = price::format_reply(price::answer_request(stream), buffer);
    check(replies.substr(0, expected.size()) == expected);
    replies.remove_prefix(expected.size());
    input.remove_prefix(lf == std::string_view::npos ? input.size() : lf + 1);
  }
  check(replies.empty());  // no reply without a line
  return 0;
}
