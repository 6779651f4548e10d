/* price_replies over request lines held in memory: standard input is read
 * whole first, then answered into a 1 MiB buffer of replies, written out each
 * time it is full, as a program that has its lines already in memory does. */
#include <price/price.h>

#include "whole_input.h"

#include <stdlib.h>

int main(void) {
  size_t size = 0;
  char *text = read_whole_input(&size);
  static char replies[1 << 20];
  size_t done = 0;
  while (done < size) {
    size_t used = 0;
    const size_t written = price_replies(text + done, size - done, replies, sizeof replies, &used);
    if (used == 0) {
      break; /* the last line, without LF */
    }
    write_all(replies, written);
    done += used;
  }
  if (done < size) {
    char reply[PRICE_REPLY_MAX];
    write_all(reply, price_reply(text + done, size - done, reply));
  }
  free(text);
  return 0;
}
