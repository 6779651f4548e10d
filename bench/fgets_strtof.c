/* A baseline: the straightforward exact C filter, one request per line, read
 * with fgets, the area code with strtol and the quantity with strtof, the price
 * written by hand. It answers well-formed lines as price-batch does. */
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_filter_price.h"

static const char* reply(const char* line, char* out) {
  char* end = NULL;
  errno = 0;
  const long area = strtol(line, &end, 10);
  if (end == line) return "Error in Input\n";
  if (errno != 0 || area < 0 || area > 4) return "Error in Area\n";
  if (*end != ',') return "Error in Input\n";
  const char* q = end + 1;
  while (isspace((unsigned char)*q)) ++q;
  const char* digits = (*q == '+' || *q == '-') ? q + 1 : q;
  if (!isdigit((unsigned char)*digits) && *digits != '.') return "Error in Input\n";
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return "Error in Input\n";
  char* qend = NULL;
  const float quantity = strtof(q, &qend);
  if (qend == q) return "Error in Input\n";
  float price = 0.0f;
  if (!c_filter_price(area, quantity, &price)) return "Error in Quantity\n";
  char text[24];
  text[sizeof text - 1] = '\0';
  const char* const first = c_filter_price_text(price, text + sizeof text - 1);
  memcpy(out, "Price: ", 7);
  strcpy(out + 7, first);
  return out;
}

int main(void) {
  static char line[1 << 16];
  char out[64];
  while (fgets(line, sizeof line, stdin) != NULL) {
    fputs(reply(line, out), stdout);
  }
  return 0;
}
