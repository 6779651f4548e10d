/* The caller's part of library_replies.c: standard input read whole into
 * memory as it reads it, and nothing answered. What this costs (the faults of
 * fresh memory, above all) is no part of the library's. */
#include "whole_input.h"

#include <stdlib.h>

int main(void) {
  size_t size = 0;
  char *text = read_whole_input(&size);
  write_all(text, size != 0 ? 1 : 0);
  free(text);
  return 0;
}
