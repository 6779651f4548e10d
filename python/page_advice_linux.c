/* Linux's madvise: transparent huge pages, honoured when the system's setting
 * is "always" or "madvise" and refused harmlessly otherwise, and pages given
 * back with MADV_DONTNEED. */
#define _DEFAULT_SOURCE
#include "page_advice.h"

#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#define PRICE_HUGE_PAGE ((uintptr_t)2 << 20)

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
  advise(start, size, (uintptr_t)sysconf(_SC_PAGESIZE), MADV_DONTNEED);
}
