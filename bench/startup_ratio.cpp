// Start-up benchmark: runs a baseline program and price interleaved, one request
// per run, and prints the median wall time of each, the ratio to the baseline and
// peak memory. Usage:
//   startup_ratio RUNS REQUEST BASELINE PROGRAM...
// The first program is the baseline; every run gets REQUEST and a newline on standard input
// and sends standard output to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s RUNS REQUEST BASELINE PROGRAM...\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  char input_path[] = "/tmp/price-bench-XXXXXX";
  const int fd = mkstemp(input_path);
  const std::string request = std::string(argv[2]) + "\n";
  if (fd < 0 || write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    std::perror("request file");
    return 2;
  }
  close(fd);

  const std::vector<const char*> programs(argv + 3, argv + argc);
  std::vector<std::vector<double>> seconds(programs.size());
  std::vector<long> max_rss(programs.size(), 0);
  for (std::size_t i = 0; i < programs.size(); ++i) {
    max_rss[i] = peak_memory_kib(programs[i], input_path);
  }
  for (int round = 0; round < runs + 20; ++round) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const double run_seconds = seconds_of_one_run(programs[i], input_path);
      if (round >= 20) {  // the first rounds only warm the caches
        seconds[i].push_back(run_seconds);
      }
    }
  }
  unlink(input_path);

  const double baseline = median(seconds[0]);
  std::printf("%d interleaved runs each, request \"%s\"\n", runs, argv[2]);
  std::printf("%-24s %12s %8s %15s\n", "program", "median (us)", "ratio", "peak RSS (KiB)");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const double m = median(seconds[i]);
    const char* slash = std::strrchr(programs[i], '/');
    std::printf("%-24s %12.1f %8.3f %15ld\n", slash != nullptr ? slash + 1 : programs[i], m * 1e6,
                m / baseline, max_rss[i]);
  }
  return 0;
}
