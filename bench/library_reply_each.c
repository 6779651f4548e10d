/* price_reply once a line, over request lines held in memory: standard input
 * is read whole first, then each line (without its LF) is answered by one
 * call, the replies gathered into a 1 MiB buffer, written out each time it is
 * full, as a program that prices its requests one by one does. */
#include <price/price.h>

#include "whole_input.h"

#include <stdlib.h>
#include <string.h>

int main(void) {
  size_t size = 0;
  char *text = read_whole_input(&size);
  enum { kRoom = 1 << 20 };
  static char replies[kRoom];
  size_t used = 0;
  for (size_t at = 0; at < size;) {
    const char *const lf = memchr(text + at, '\n', size - at);
    const size_t length = lf != NULL ? (size_t)(lf - (text + at)) : size - at;
    if (kRoom - used < PRICE_REPLY_MAX) {
      write_all(replies, used);
      used = 0;
    }
    used += price_reply(text + at, length, replies + used);
    at += length + (lf != NULL ? 1 : 0);
  }
  write_all(replies, used);
  free(text);
  return 0;
}
