/* Linux: pages mapped with mmap, on transparent huge pages (honoured when the
 * system's setting is "always" or "madvise", refused harmlessly otherwise),
 * given back with MADV_DONTNEED, and moved with mremap into memory that
 * /proc/self/maps shows to be private and anonymous. */
#define _GNU_SOURCE
#include "system_pages.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#define PRICE_HUGE_PAGE ((uintptr_t)2 << 20)

size_t price_page_size(void) {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? (size_t)size : 0;
}

static void advise(void *start, size_t size, uintptr_t page, int advice) {
  const uintptr_t first = ((uintptr_t)start + page - 1) & ~(page - 1);
  const uintptr_t end = ((uintptr_t)start + size) & ~(page - 1);
  if (end > first) {
    (void)madvise((void *)first, end - first, advice);
  }
}

void price_advise_huge_pages(void *start, size_t size) {
  advise(start, size, PRICE_HUGE_PAGE, MADV_HUGEPAGE);
}

void price_give_back_pages(void *start, size_t size) {
  advise(start, size, (uintptr_t)price_page_size(), MADV_DONTNEED);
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
  const uintptr_t low = (uintptr_t)pages;
  const uintptr_t start = (low + PRICE_HUGE_PAGE - 1) & ~(PRICE_HUGE_PAGE - 1);
  if (start != low) {
    (void)munmap(pages, start - low);
  }
  if (low + mapped != start + size) {
    (void)munmap((void *)(start + size), low + mapped - (start + size));
  }
  (void)madvise((void *)start, size, MADV_HUGEPAGE);
  return (void *)start;
}

void *price_resize_pages(void *pages, size_t size, size_t new_size) {
  void *const resized = mremap(pages, size, new_size, MREMAP_MAYMOVE);
  return resized == MAP_FAILED ? NULL : resized;
}

void price_unmap_pages(void *pages, size_t size) { (void)munmap(pages, size); }

/* A mapping that no file and no other process sees: "rw-p", no inode, and no
 * name but the heap's or one given to anonymous memory. */
static int is_private_anonymous(const char *perms, unsigned long inode, const char *name) {
  return strcmp(perms, "rw-p") == 0 && inode == 0 &&
         (name[0] == '\0' || strcmp(name, "[heap]") == 0 || strncmp(name, "[anon:", 6) == 0);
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
  while (!whole && getline(&line, &capacity, maps) > 0) {
    unsigned long low = 0;
    unsigned long high = 0;
    unsigned long inode = 0;
    char perms[5] = "";
    int name = 0;
    if (sscanf(line, "%lx-%lx %4s %*x %*x:%*x %lu %n", &low, &high, perms, &inode, &name) < 4 ||
        name == 0) {
      break;
    }
    if (high <= covered) {
      continue;
    }
    line[strcspn(line, "\n")] = '\0';
    if (low > covered || !is_private_anonymous(perms, inode, line + name)) {
      break;
    }
    covered = high;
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
