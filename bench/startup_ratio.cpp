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
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double seconds;
  long max_rss_kib;
};

Run run_once(const char* program, const char* input_path) {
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
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto stop = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return {std::chrono::duration<double>(stop - start).count(), usage.ru_maxrss};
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
  for (int round = 0; round < runs + 20; ++round) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const Run run = run_once(programs[i], input_path);
      if (round >= 20) {  // the first rounds only warm the caches
        seconds[i].push_back(run.seconds);
      }
      max_rss[i] = std::max(max_rss[i], run.max_rss_kib);
    }
  }
  unlink(input_path);

  const double baseline = median(seconds[0]);
  std::printf("%d interleaved runs each, request \"%s\"\n", runs, argv[2]);
  std::printf("%-40s %12s %8s %14s\n", "program", "median (us)", "ratio", "peak RSS (KiB)");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const double m = median(seconds[i]);
    std::printf("%-40s %12.1f %8.3f %14ld\n", programs[i], m * 1e6, m / baseline, max_rss[i]);
  }
  return 0;
}
