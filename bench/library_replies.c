/* price_replies over request lines held in memory: standard input is read
 * whole first, then answered into a 1 MiB buffer of replies, written out each
 * time it is full, as a program that has its lines already in memory does. */
#include <price/price.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static void write_all(const char *bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(1, bytes, length);
    if (written <= 0) {
      exit(1);
    }
    bytes += written;
    length -= (size_t)written;
  }
}

int main(void) {
  size_t size = 0;
  /* A file's whole size at once, so that no copy is made as it is read. */
  struct stat input;
  size_t capacity = fstat(0, &input) == 0 && S_ISREG(input.st_mode) && input.st_size > 0
                        ? (size_t)input.st_size + 1
                        : (size_t)1 << 20;
  char *text = malloc(capacity);
  ssize_t got;
  while (text != NULL && (got = read(0, text + size, capacity - size)) > 0) {
    size += (size_t)got;
    if (size == capacity) {
      capacity *= 2;
      text = realloc(text, capacity);
    }
  }
  if (text == NULL) {
    return 1;
  }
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
