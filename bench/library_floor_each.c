/* The caller's part of library_reply_each.c: the lines held in memory and
 * walked as it walks them, each given to a call that writes a fixed reply in
 * place of price_reply. The time between this and library_reply_each.c is
 * the library's. */
#include "each_line.h"
#include "whole_input.h"

#include <stdlib.h>
#include <string.h>

/* Out of line, as a call into the library is. */
__attribute__((noinline)) static size_t fixed_reply(const char *request, size_t length,
                                                    char *reply) {
  (void)request;
  (void)length;
  memcpy(reply, "Price: 30.00\n", 13);
  return 13;
}

int main(void) {
  size_t size = 0;
  char *text = read_whole_input(&size);
  reply_to_each_line(text, size, fixed_reply);
  free(text);
  return 0;
}
