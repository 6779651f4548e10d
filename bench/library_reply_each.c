/* price_reply once a line, over request lines held in memory: standard input
 * is read whole first, then each line is answered by one call (each_line.h),
 * as a program that prices its requests one by one does. */
#include <price/price.h>

#include "each_line.h"
#include "whole_input.h"

#include <stdlib.h>

int main(void) {
  size_t size = 0;
  char *text = read_whole_input(&size);
  reply_to_each_line(text, size, price_reply);
  free(text);
  return 0;
}
