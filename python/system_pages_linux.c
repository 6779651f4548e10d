/* Linux: pages mapped with mmap, on transparent huge pages (honoured when the
 * system's setting is "always" or "madvise", refused harmlessly otherwise),
 * given back with MADV_DONTNEED, and moved with mremap into memory that
 * /proc/self/maps shows to be private and anonymous. */
#define _GNU_SOURCE /* NOLINT(bugprone-reserved-identifier): mremap is GNU's */
#include "system_pages.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#define PRICE_HUGE_PAGE ((size_t)2 << 20)

size_t price_page_size(void) {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? (size_t)size : 0;
}

/* The bytes from address to the next multiple of page (a power of two). */
static size_t to_boundary(const void *address, size_t page) {
  return (page - (uintptr_t)address % page) % page;
}

static void advise(void *start, size_t size, size_t page, int advice) {
  const size_t head = to_boundary(start, page);
  if (size > head && (size - head) / page != 0) {
    (void)madvise((char *)start + head, (size - head) / page * page, advice);
  }
}

void price_advise_huge_pages(void *start, size_t size) {
  advise(start, size, PRICE_HUGE_PAGE, MADV_HUGEPAGE);
}

void price_give_back_pages(void *start, size_t size) {
  advise(start, size, price_page_size(), MADV_DONTNEED);
}

void *price_map_pages(size_t size) {
  if (size > SIZE_MAX - PRICE_HUGE_PAGE) {
    return NULL;
  }
  /* A huge page's more, so that the pages can start on one: the rest is
   * given back at once. */
  const size_t mapped = size + PRICE_HUGE_PAGE;
  void *const pages =
      mmap(NULL, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) {
    return NULL;
  }
  const size_t head = to_boundary(pages, PRICE_HUGE_PAGE);
  char *const start = (char *)pages + head;
  if (head != 0) {
    (void)munmap(pages, head);
  }
  if (mapped - head != size) {
    (void)munmap(start + size, mapped - head - size);
  }
  (void)madvise(start, size, MADV_HUGEPAGE);
  return start;
}

void *price_resize_pages(void *pages, size_t size, size_t new_size) {
  void *const resized = mremap(pages, size, new_size, MREMAP_MAYMOVE);
  return resized == MAP_FAILED ? NULL : resized;
}

void price_unmap_pages(void *pages, size_t size) { (void)munmap(pages, size); }

/* A mapping that no file and no other process sees: "rw-p", no inode, and no
 * name but the heap's or one given to anonymous memory. */
static int is_private_anonymous(const char *perms, unsigned long inode, const char *name) {
  return strncmp(perms, "rw-p ", 5) == 0 && inode == 0 &&
         (name[0] == '\0' || strcmp(name, "[heap]") == 0 || strncmp(name, "[anon:", 6) == 0);
}

/* One line of /proc/self/maps: "low-high perms offset device inode name". */
typedef struct {
  uintptr_t low;
  uintptr_t high;
  const char *perms; /* 4 characters */
  unsigned long inode;
  const char *name; /* to the end of the line, LF removed */
} mapping_line;

static int skip_field(char **at) {
  while (**at != ' ' && **at != '\0') {
    ++*at;
  }
  while (**at == ' ') {
    ++*at;
  }
  return **at != '\0';
}

static int read_mapping_line(char *line, mapping_line *mapping) {
  char *at = line;
  mapping->low = (uintptr_t)strtoull(at, &at, 16);
  if (*at != '-') {
    return 0;
  }
  mapping->high = (uintptr_t)strtoull(at + 1, &at, 16);
  if (*at != ' ') {
    return 0;
  }
  ++at;
  mapping->perms = at;
  if (!skip_field(&at) || !skip_field(&at) || !skip_field(&at)) {
    return 0; /* past perms, offset and device */
  }
  mapping->inode = strtoul(at, &at, 10);
  while (*at == ' ') {
    ++at;
  }
  at[strcspn(at, "\n")] = '\0';
  mapping->name = at;
  return 1;
}

/* Whether [start, end) is wholly covered by such mappings; when the system
 * cannot tell, it is not. */
static int private_anonymous(uintptr_t start, uintptr_t end) {
  FILE *const maps = fopen("/proc/self/maps", "re");
  if (maps == NULL) {
    return 0;
  }
  char *line = NULL;
  size_t capacity = 0;
  uintptr_t covered = start;
  int whole = 0;
  mapping_line mapping;
  while (!whole && getline(&line, &capacity, maps) > 0 && read_mapping_line(line, &mapping)) {
    if (mapping.high <= covered) {
      continue;
    }
    if (mapping.low > covered ||
        !is_private_anonymous(mapping.perms, mapping.inode, mapping.name)) {
      break;
    }
    covered = mapping.high;
    whole = covered >= end;
  }
  free(line);
  (void)fclose(maps);
  return whole;
}

price_page_move price_move_pages(void *to, void *from, size_t size) {
  if (!private_anonymous((uintptr_t)to, (uintptr_t)to + size)) {
    return PRICE_PAGES_NOT_MOVED;
  }
  if (mremap(from, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED) {
    return PRICE_PAGES_MOVED;
  }
  /* The move may have unmapped to's pages before it failed: fresh ones in
   * their place are as the caller had them, unwritten. */
  if (mmap(to, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
      MAP_FAILED) {
    return PRICE_PAGES_LOST;
  }
  return PRICE_PAGES_NOT_MOVED;
}
