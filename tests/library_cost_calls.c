/* What tests/library_cost_guard.sh counts: one of libprice's four calls made
 * over request lines from a file, as a program that uses it would make it, so
 * that callgrind, collecting inside that call alone (--toggle-collect), counts
 * the instructions of the calls and nothing of this program's own part.
 *   library_cost_calls reply|replies|of|of_each FILE
 * reply: price_reply once a line, the line without its LF;
 * replies: price_replies over the whole text, into 1 MiB of room at a time;
 * of, of_each: the lines read as "%d,%f" (the others left out) into arrays,
 * then price_of once an element, or price_of_each over them all.
 * Writes the number of lines or elements that the calls answered. */
#include <price/price.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char *read_file(const char *path, size_t *size) {
  FILE *file = fopen(path, "rb");
  if (file == NULL) {
    return NULL;
  }
  char *text = NULL;
  const long length = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
  if (length >= 0 && fseek(file, 0, SEEK_SET) == 0) {
    text = malloc((size_t)length + 1);
  }
  if (text != NULL && fread(text, 1, (size_t)length, file) != (size_t)length) {
    free(text);
    text = NULL;
  }
  fclose(file);
  *size = length >= 0 ? (size_t)length : 0;
  return text;
}

/* A sink that the compiler cannot drop: the replies' last bytes summed. */
static volatile unsigned sink;

static size_t each_reply(const char *text, size_t size) {
  static char replies[1 << 16];
  size_t lines = 0;
  size_t used = 0;
  for (size_t at = 0; at < size; ++lines) {
    const char *const lf = memchr(text + at, '\n', size - at);
    const size_t length = lf != NULL ? (size_t)(lf - (text + at)) : size - at;
    if (sizeof replies - used < PRICE_REPLY_MAX) {
      sink += (unsigned char)replies[used - 1];
      used = 0;
    }
    used += price_reply(text + at, length, replies + used);
    at += length + (lf != NULL ? 1 : 0);
  }
  return lines;
}

static size_t all_replies(const char *text, size_t size) {
  static char replies[1 << 20];
  size_t done = 0;
  size_t lines = 0;
  while (done < size) {
    size_t used = 0;
    const size_t written = price_replies(text + done, size - done, replies, sizeof replies, &used);
    if (used == 0) {
      break;
    }
    for (size_t i = 0; i < written; ++i) {
      lines += replies[i] == '\n';
    }
    done += used;
  }
  return lines;
}

static size_t read_values(char *text, size_t size, int32_t *areas, float *quantities) {
  size_t count = 0;
  text[size] = '\0';
  for (char *line = text; *line != '\0';) {
    char *const lf = strchr(line, '\n');
    if (lf != NULL) {
      *lf = '\0';
    }
    int area = 0;
    float quantity = 0;
    if (sscanf(line, "%d,%f", &area, &quantity) == 2) {
      areas[count] = area;
      quantities[count] = quantity;
      ++count;
    }
    if (lf == NULL) {
      break;
    }
    line = lf + 1;
  }
  return count;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s reply|replies|of|of_each FILE\n", argv[0]);
    return 2;
  }
  const char *const call = argv[1];
  size_t size = 0;
  char *const text = read_file(argv[2], &size);
  if (text == NULL) {
    perror(argv[2]);
    return 2;
  }
  size_t answered = 0;
  if (strcmp(call, "reply") == 0) {
    answered = each_reply(text, size);
  } else if (strcmp(call, "replies") == 0) {
    answered = all_replies(text, size);
  } else if (strcmp(call, "of") == 0 || strcmp(call, "of_each") == 0) {
    int32_t *const areas = malloc(size * sizeof *areas / 2 + sizeof *areas);
    float *const quantities = malloc(size * sizeof *quantities / 2 + sizeof *quantities);
    float *const prices = malloc(size * sizeof *prices / 2 + sizeof *prices);
    uint8_t *const statuses = malloc(size / 2 + 1);
    if (areas == NULL || quantities == NULL || prices == NULL || statuses == NULL) {
      return 2;
    }
    answered = read_values(text, size, areas, quantities);
    if (strcmp(call, "of") == 0) {
      for (size_t i = 0; i < answered; ++i) {
        statuses[i] = (uint8_t)price_of(areas[i], quantities[i], &prices[i]);
      }
    } else {
      sink += (unsigned)price_of_each(areas, quantities, answered, prices, statuses);
    }
    for (size_t i = 0; i < answered; ++i) {
      sink += statuses[i];
    }
  } else {
    fprintf(stderr, "%s: no call %s\n", argv[0], call);
    return 2;
  }
  printf("%zu\n", answered);
  return 0;
}
