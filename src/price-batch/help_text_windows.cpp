// The help in Windows' words: Ctrl-Z then Enter, /?, Task Manager and
// PowerShell to watch a long run.
#include "help_text.hpp"

namespace price::batch {
namespace {

constexpr auto kHelp = help::in_words(
    "(a pipe closed early) it ends quietly, with exit\n"
    "status 141.\n",
    "(Ctrl-Z, then Enter).\n", "  --help, -?, /?      print this help and exit\n",
    "A run already going: Task Manager, on its Details tab with the column\n"
    "I/O read bytes, shows how much of its input price-batch has read; so does\n"
    "PowerShell:\n"
    "  Get-CimInstance Win32_Process -Filter \"Name='price-batch.exe'\" |\n"
    "    Select-Object ReadTransferCount\n");

}  // namespace

const bool kSlashQuestionAsksForHelp = true;

std::string_view help_text() { return {kHelp.data(), kHelp.size()}; }

}  // namespace price::batch
