/* cpu_of_run OUT PROGRAM ARG...: runs PROGRAM with standard output to the
 * file OUT and prints the CPU it took, summed over all its threads, in
 * microseconds: user, system, then its minor page faults. From wait4's
 * rusage, which counts every thread of the child, unlike a timer around it. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3) {
    fputs("usage: cpu_of_run OUT PROGRAM [ARG]...\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    perror("cpu_of_run: fork");
    return 1;
  }
  if (child == 0) {
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0) {
      perror(argv[1]);
      _exit(127);
    }
    close(out);
    execv(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) {
    perror("cpu_of_run: wait4");
    return 1;
  }
  printf("%ld %ld %ld\n", (long)usage.ru_utime.tv_sec * 1000000L + (long)usage.ru_utime.tv_usec,
         (long)usage.ru_stime.tv_sec * 1000000L + (long)usage.ru_stime.tv_usec,
         (long)usage.ru_minflt);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
