/* A program of its own that prices requests through libprice: each line of
 * standard input is a request, as if it were price's whole input, and its
 * reply line goes to standard output. */
#define _POSIX_C_SOURCE 200809L

#include <price/price.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    printf("%s\n", price_version());
    return 0;
  }
  char *line = NULL;
  size_t room = 0;
  ssize_t length;
  while ((length = getline(&line, &room, stdin)) != -1) {
    char reply[PRICE_REPLY_MAX];
    const size_t reply_length = price_reply(line, (size_t)length, reply);
    if (fwrite(reply, 1, reply_length, stdout) != reply_length) {
      perror("price_table");
      return 1;
    }
  }
  free(line);
  float price = 0.0F;
  if (price_of(2, 3.4F, &price) != PRICE_OK || price != 30.0F ||
      price_of(7, 1.0F, &price) != PRICE_AREA_ERROR ||
      price_of(0, 1e30F, &price) != PRICE_QUANTITY_ERROR) {
    fputs("price_table: price_of disagrees with price_reply\n", stderr);
    return 1;
  }
  return fflush(stdout) == 0 && !ferror(stdin) ? 0 : 1;
}
