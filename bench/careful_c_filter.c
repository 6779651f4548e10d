/* A baseline: the C filter that a careful user writes, one request per line.
 * Each line is read with fgets, the area code parsed by hand, the quantity
 * read with strtof, the reply formatted by hand and gathered in a 64 KiB
 * buffer that is written out when full. It answers every line of the request
 * mix (request_mix.awk) as price-batch does. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_filter_price.h"

static int is_white_space(char c) { return c == ' ' || (unsigned)(c - '\t') <= '\r' - '\t'; }
static int is_digit(char c) { return (unsigned)(c - '0') <= 9; }

/* Writes the reply to the line at out and returns its end. */
static char* reply(const char* p, char* out) {
  static const char kInputError[] = "Error in Input\n";
  static const char kAreaError[] = "Error in Area\n";
  static const char kQuantityError[] = "Error in Quantity\n";
#define PUT(text) (memcpy(out, text, sizeof text - 1), out + sizeof text - 1)
  while (is_white_space(*p)) ++p;
  const int negative_area = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!is_digit(*p)) return PUT(kInputError);
  uint64_t magnitude = 0;
  for (; is_digit(*p); ++p) {
    if (magnitude <= 0xFFFFFFFFu) magnitude = magnitude * 10 + (uint64_t)(*p - '0');
  }
  if (negative_area ? magnitude != 0 : magnitude > 4) return PUT(kAreaError);
  const int area = (int)magnitude;
  if (*p != ',') return PUT(kInputError);
  ++p;
  while (is_white_space(*p)) ++p;
  /* strtof also reads hexadecimal numbers, infinity and not-a-number, which
   * are not decimal numbers: refused by their first characters. */
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (!is_digit(*digits) && *digits != '.') return PUT(kInputError);
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return PUT(kInputError);
  char* end = NULL;
  const float quantity = strtof(p, &end);
  if (end == p) return PUT(kInputError);
  float price = 0.0f;
  if (!c_filter_price(area, quantity, &price)) return PUT(kQuantityError);
  char text[24];
  const char* const first = c_filter_price_text(price, text + sizeof text);
  out = PUT("Price: ");
  const size_t length = (size_t)(text + sizeof text - first);
  memcpy(out, first, length);
  return out + length;
#undef PUT
}

int main(void) {
  static char line[1 << 16];
  static char out[1 << 16];
  char* end = out;
  while (fgets(line, sizeof line, stdin) != NULL) {
    if ((size_t)(out + sizeof out - end) < 64) {
      fwrite(out, 1, (size_t)(end - out), stdout);
      end = out;
    }
    end = reply(line, end);
  }
  fwrite(out, 1, (size_t)(end - out), stdout);
  return fflush(stdout) == 0 ? 0 : 1;
}
