/* What the library benchmarks share: standard input read whole into memory
 * first, as a program that has its lines already in memory holds them, and
 * standard output written in full. */
#pragma once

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

/* The whole of standard input, its size in *size; exits on failure. */
static char *read_whole_input(size_t *size) {
  /* A file's whole size at once, so that no copy is made as it is read. */
  struct stat input;
  size_t capacity = fstat(0, &input) == 0 && S_ISREG(input.st_mode) && input.st_size > 0
                        ? (size_t)input.st_size + 1
                        : (size_t)1 << 20;
  size_t used = 0;
  char *text = malloc(capacity);
  ssize_t got;
  while (text != NULL && (got = read(0, text + used, capacity - used)) > 0) {
    used += (size_t)got;
    if (used == capacity) {
      capacity *= 2;
      text = realloc(text, capacity);
    }
  }
  if (text == NULL) {
    exit(1);
  }
  *size = used;
  return text;
}
