// The help in the words of a Unix system: Ctrl-D, SIGPIPE, pv.
#include "help_text.hpp"

namespace price::batch {
namespace {

constexpr auto kHelp = help::in_words(
    "(price-batch < requests | head -1) it ends quietly,\n"
    "as a filter does: killed by SIGPIPE (status 141).\n",
    "(Ctrl-D).\n", "  --help, -?          print this help and exit\n",
    "A run already going: pv -d PID (pv -d $(pidof price-batch)) watches the\n"
    "file it reads. With pv in front, pv requests | price-batch > replies, the\n"
    "input is a pipe, read on one thread.\n");

}  // namespace

const bool kSlashQuestionAsksForHelp = false;  // a path like any other

std::string_view help_text() { return {kHelp.data(), kHelp.size()}; }

}  // namespace price::batch
