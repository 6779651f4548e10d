// Runs a baseline program and others interleaved, each run on the same input,
// and prints the median wall time of each, its ratio to the baseline and its peak
// memory. Usage:
//   interleaved_runs RUNS INPUT_FILE BASELINE PROGRAM...
// Every run reads INPUT_FILE on standard input and writes to /dev/null. A
// program that does not exist (a build not made) is listed as such.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

double seconds_of_one_run(const char* program, const char* input_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_path, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
    std::perror(program);
    std::exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto stop = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(stop - start).count();
}

// Peak memory of one run. A child's peak counts the memory of the process it was
// started from, and a spawned child (sharing this process's memory until it
// starts the program) counts all of it; a forked child counts only the few pages
// it copied, so the figure is the program's own.
long peak_memory_kib(const char* program, const char* input_path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int input = open(input_path, O_RDONLY);
    const int output = open("/dev/null", O_WRONLY);
    if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0) {
      _exit(127);
    }
    char* argv[] = {const_cast<char*>(program), nullptr};
    execv(program, argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
    std::perror(program);
    std::exit(2);
  }
  return usage.ru_maxrss;
}

// The last two parts of a path, enough to tell builds apart: "musl/price".
std::string_view short_name(std::string_view path) {
  const std::size_t last = path.rfind('/');
  if (last == std::string_view::npos || last == 0) {
    return path;
  }
  const std::size_t before = path.rfind('/', last - 1);
  return before == std::string_view::npos ? path : path.substr(before + 1);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s RUNS INPUT_FILE BASELINE PROGRAM...\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const char* const input_path = argv[2];
  struct stat input {};
  if (stat(input_path, &input) != 0) {
    std::perror(input_path);
    return 2;
  }

  std::vector<const char*> programs;
  std::vector<const char*> missing;
  for (int i = 3; i < argc; ++i) {
    (access(argv[i], X_OK) == 0 ? programs : missing).push_back(argv[i]);
  }
  if (programs.empty() || programs[0] != argv[3]) {
    std::fprintf(stderr, "%s: the baseline %s does not exist\n", argv[0], argv[3]);
    return 2;
  }
  std::vector<std::vector<double>> seconds(programs.size());
  std::vector<long> max_rss(programs.size(), 0);
  for (std::size_t i = 0; i < programs.size(); ++i) {
    max_rss[i] = peak_memory_kib(programs[i], input_path);
  }
  // The first rounds only warm the caches.
  const int warm_up = std::min(20, runs);
  for (int round = 0; round < runs + warm_up; ++round) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const double run_seconds = seconds_of_one_run(programs[i], input_path);
      if (round >= warm_up) {
        seconds[i].push_back(run_seconds);
      }
    }
  }

  const double baseline = median(seconds[0]);
  std::printf("%d interleaved runs each, input %s (%lld bytes)\n", runs, input_path,
              static_cast<long long>(input.st_size));
  std::printf("%-32s %12s %8s %15s\n", "program", "median (us)", "ratio", "peak RSS (KiB)");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const double m = median(seconds[i]);
    const std::string_view name = short_name(programs[i]);
    std::printf("%-32.*s %12.1f %8.3f %15ld\n", static_cast<int>(name.size()), name.data(), m * 1e6,
                m / baseline, max_rss[i]);
  }
  for (const char* program : missing) {
    std::printf("%-32s not built\n", program);
  }
  return 0;
}
