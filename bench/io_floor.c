/* The I/O floor of a filter: reads standard input in large blocks and writes
 * each block twice (replies take about twice the bytes of their requests). */
#include <unistd.h>

int main(void) {
  static char block[1 << 16];
  for (;;) {
    const ssize_t n = read(0, block, sizeof block);
    if (n <= 0) {
      return n < 0;
    }
    for (int copy = 0; copy < 2; ++copy) {
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(1, block + done, (size_t)(n - done));
        if (w <= 0) {
          return 1;
        }
        done += w;
      }
    }
  }
}
