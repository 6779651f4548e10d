#include "command_line.hpp"

#include <iterator>
#include <limits>
#include <optional>

namespace price::batch {
namespace {

enum class Kind {
  operand,
  end_of_options,  // --
  help,
  version,
  progress,
  threads,           // `value` is the count as given
  missing_value,     // -T or --threads last, with no count after it
  ambiguous,         // `value` is the long option's name as given, a prefix of several
  unexpected_value,  // `value` is the long option's whole name; it takes no value
  unknown,
};

struct Argument {
  Kind kind;
  std::string_view text;   // the argument itself
  std::string_view value;  // with Kind::threads, ambiguous and unexpected_value
  int taken;               // arguments it takes: 2 for `-T N` and `--threads N`
};

constexpr std::string_view kThreadsShort = "-T";

// The long options, in the order of kLongOptionNames, and what each asks for.
constexpr Kind kLongOptionKinds[] = {Kind::help, Kind::progress, Kind::threads, Kind::version};
static_assert(std::size(kLongOptionKinds) == std::size(kLongOptionNames));

// A long option, `--NAME`, `--NAME=VALUE` or `--NAME VALUE`, its name given
// whole or shortened to a prefix that no other option's name shares.
Argument read_long_option(int argc, const char* const* argv, int index) {
  const std::string_view text = argv[index];
  const std::size_t equals = text.find('=');
  const std::string_view name =
      text.substr(2, equals == std::string_view::npos ? equals : equals - 2);
  const LongOptionMatch match = match_long_option(name);
  if (match.result == LongOptionMatch::Result::ambiguous) {
    return {Kind::ambiguous, text, name, 1};
  }
  if (match.result == LongOptionMatch::Result::none) {
    return {Kind::unknown, text, {}, 1};
  }
  const Kind kind = kLongOptionKinds[match.index];
  const std::string_view full_name = kLongOptionNames[match.index];
  if (kind != Kind::threads) {
    return {equals == std::string_view::npos ? kind : Kind::unexpected_value, text, full_name, 1};
  }
  if (equals != std::string_view::npos) {
    return {Kind::threads, text, text.substr(equals + 1), 1};
  }
  if (index + 1 >= argc) {
    return {Kind::missing_value, text, {}, 1};
  }
  return {Kind::threads, text, argv[index + 1], 2};
}

// What the argument at `index` is, with the one after it for an option whose
// value is a separate argument. Once options have ended, every argument is an
// operand; `-` alone is one too, standard input.
Argument read_argument(int argc, const char* const* argv, int index, bool options_ended) {
  const std::string_view text = argv[index];
  if (options_ended || text == "-" || text.empty() || text.front() != '-') {
    if (!options_ended && kSlashQuestionAsksForHelp && text == "/?") {
      return {Kind::help, text, {}, 1};
    }
    return {Kind::operand, text, {}, 1};
  }
  if (text == "--") {
    return {Kind::end_of_options, text, {}, 1};
  }
  if (text.substr(0, 2) == "--") {
    return read_long_option(argc, argv, index);
  }
  if (text == "-?") {
    return {Kind::help, text, {}, 1};
  }
  if (text == "-P") {
    return {Kind::progress, text, {}, 1};
  }
  if (text == kThreadsShort) {
    if (index + 1 >= argc) {
      return {Kind::missing_value, text, {}, 1};
    }
    return {Kind::threads, text, argv[index + 1], 2};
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

LongOptionMatch match_long_option(std::string_view name, const std::string_view* names,
                                  std::size_t count) {
  LongOptionMatch match;
  if (name.empty()) {
    return match;
  }
  for (std::size_t index = 0; index < count; ++index) {
    if (names[index] == name) {
      return {LongOptionMatch::Result::unique, index};
    }
    if (names[index].substr(0, name.size()) == name) {
      match.result = match.result == LongOptionMatch::Result::none
                         ? LongOptionMatch::Result::unique
                         : LongOptionMatch::Result::ambiguous;
      match.index = index;
    }
  }
  return match;
}

LongOptionMatch match_long_option(std::string_view name) {
  return match_long_option(name, std::data(kLongOptionNames), std::size(kLongOptionNames));
}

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
        command.alone = argument.text;
        return refuse(command, Refusal::not_alone, index == 2 ? argv[2] : argv[1]);
      case Kind::progress:
        command.progress = true;
        break;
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
      case Kind::ambiguous:
        return refuse(command, Refusal::ambiguous_option, argument.value);
      case Kind::unexpected_value:
        return refuse(command, Refusal::unexpected_value, argument.value);
      case Kind::unknown:
        return refuse(command, Refusal::unknown_argument, argument.text);
    }
  }
  return command;
}

}  // namespace price::batch
