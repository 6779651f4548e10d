#include "command_line.hpp"

#include <limits>
#include <optional>

namespace price::batch {
namespace {

enum class Kind {
  operand,
  end_of_options,  // --
  help,
  version,
  threads,        // `value` is the count as given
  missing_value,  // -T or --threads last, with no count after it
  unknown,
};

struct Argument {
  Kind kind;
  std::string_view text;   // the argument itself
  std::string_view value;  // with Kind::threads
  int taken;               // arguments it takes: 2 for `-T N` and `--threads N`
};

constexpr std::string_view kThreadsLong = "--threads";
constexpr std::string_view kThreadsShort = "-T";

// What the argument at `index` is, with the one after it for an option whose
// value is a separate argument. Once options have ended, every argument is an
// operand; `-` alone is one too, standard input.
Argument read_argument(int argc, const char* const* argv, int index, bool options_ended) {
  const std::string_view text = argv[index];
  if (options_ended || text == "-" || text.empty() || text.front() != '-') {
#ifdef _WIN32
    if (!options_ended && text == "/?") {
      return {Kind::help, text, {}, 1};
    }
#endif
    return {Kind::operand, text, {}, 1};
  }
  if (text == "--") {
    return {Kind::end_of_options, text, {}, 1};
  }
  if (text == "--help" || text == "-?") {
    return {Kind::help, text, {}, 1};
  }
  if (text == "--version") {
    return {Kind::version, text, {}, 1};
  }
  if (text == kThreadsLong || text == kThreadsShort) {
    if (index + 1 >= argc) {
      return {Kind::missing_value, text, {}, 1};
    }
    return {Kind::threads, text, argv[index + 1], 2};
  }
  if (text.size() > kThreadsLong.size() && text.substr(0, kThreadsLong.size()) == kThreadsLong &&
      text[kThreadsLong.size()] == '=') {
    return {Kind::threads, text, text.substr(kThreadsLong.size() + 1), 1};
  }
  if (text.size() > kThreadsShort.size() && text.substr(0, kThreadsShort.size()) == kThreadsShort) {
    return {Kind::threads, text, text.substr(kThreadsShort.size()), 1};
  }
  return {Kind::unknown, text, {}, 1};
}

// A thread count: decimal digits only. It is at most that many threads, so a
// count beyond what 32 bits hold means as many as they hold: more than any
// machine's cores, which bound it in the end.
std::optional<std::uint32_t> read_thread_count(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint32_t>(c - '0');
    count = count > (kMost - digit) / 10 ? kMost : count * 10 + digit;
  }
  return count;
}

CommandLine refuse(CommandLine command, Refusal refusal, std::string_view refused) {
  command.action = Action::refuse;
  command.refusal = refusal;
  command.refused = refused;
  return command;
}

}  // namespace

const char* Operands::next() {
  while (index_ < argc_) {
    const Argument argument = read_argument(argc_, argv_, index_, options_ended_);
    index_ += argument.taken;
    if (argument.kind == Kind::end_of_options) {
      options_ended_ = true;
    } else if (argument.kind == Kind::operand) {
      return argv_[index_ - 1];
    }
  }
  return nullptr;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine command;
  command.argc = argc;
  command.argv = argv;
  bool options_ended = false;
  for (int index = 1; index < argc;) {
    const Argument argument = read_argument(argc, argv, index, options_ended);
    index += argument.taken;
    switch (argument.kind) {
      case Kind::operand:
        ++command.operand_count;
        break;
      case Kind::end_of_options:
        options_ended = true;
        break;
      case Kind::help:
      case Kind::version:
        // They stand alone: the first argument beside one of them is refused,
        // so that no other wish is silently dropped.
        if (argc == 2) {
          command.action = argument.kind == Kind::help ? Action::help : Action::version;
          return command;
        }
        return refuse(command, Refusal::unknown_argument, index == 2 ? argv[2] : argv[1]);
      case Kind::threads: {
        const std::optional<std::uint32_t> count = read_thread_count(argument.value);
        if (!count) {
          return refuse(command, Refusal::invalid_thread_count, argument.value);
        }
        command.threads = *count;
        break;
      }
      case Kind::missing_value:
        return refuse(command, Refusal::missing_thread_count, argument.text);
      case Kind::unknown:
        return refuse(command, Refusal::unknown_argument, argument.text);
    }
  }
  return command;
}

}  // namespace price::batch
