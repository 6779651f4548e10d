/* The loop of library_reply_each.c and of its floor: each line of the text
 * (without its LF) answered by one call of `reply`, the replies gathered into a
 * 1 MiB buffer, written out each time it is full, as a program that prices its
 * requests one by one does. Inlined where `reply` is a known function, so the
 * call is a direct one. */
#pragma once

#include <price/price.h>

#include "whole_input.h"

#include <string.h>

typedef size_t reply_call(const char *request, size_t length, char *reply);

static inline void reply_to_each_line(const char *text, size_t size, reply_call *reply) {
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
    used += reply(text + at, length, replies + used);
    at += length + (lf != NULL ? 1 : 0);
  }
  write_all(replies, used);
}
