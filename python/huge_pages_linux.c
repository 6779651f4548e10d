/* Linux's transparent huge pages, asked for with madvise: honoured when the
 * system's setting is "always" or "madvise", refused harmlessly otherwise. */
#define _DEFAULT_SOURCE
#include "huge_pages.h"

#include <stdint.h>
#include <sys/mman.h>

#define PRICE_HUGE_PAGE ((uintptr_t)2 << 20)

void price_advise_huge_pages(void *start, size_t size) {
  const uintptr_t first = ((uintptr_t)start + PRICE_HUGE_PAGE - 1) & ~(PRICE_HUGE_PAGE - 1);
  const uintptr_t end = ((uintptr_t)start + size) & ~(PRICE_HUGE_PAGE - 1);
  if (end > first) {
    (void)madvise((void *)first, end - first, MADV_HUGEPAGE);
  }
}
