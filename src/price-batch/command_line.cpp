#include "command_line.hpp"

namespace price::batch {

CommandLine parse_command_line(int argc, const char* const* argv) {
  if (argc <= 1) {
    return {Action::price_lines, {}};
  }
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") {
    return {Action::help, {}};
  }
  if (argc == 2 && first == "--version") {
    return {Action::version, {}};
  }
  // "--help" or "--version" with more after it is refused at the extra one.
  const bool known = first == "--help" || first == "--version";
  return {Action::refuse, known ? std::string_view(argv[2]) : first};
}

}  // namespace price::batch
