/* The system's pages under the module's memory for replies: pages mapped of
 * its own, asked to be huge, given back, and moved from one place to another
 * without their contents being copied. A 100 MiB reply written into fresh
 * memory takes a page fault every 4 KiB otherwise, which costs more than the
 * replies, and a copy of it costs as much again. Where the system offers none
 * of this, these do nothing and say so. */
#ifndef PRICE_SYSTEM_PAGES_H
#define PRICE_SYSTEM_PAGES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The size of a page, or 0 where the module maps no pages of its own. */
size_t price_page_size(void);

/* size bytes (a whole number of pages) of fresh, writable memory of the
 * module's own, starting on a huge page where the system has them, and asked
 * to be backed by them; NULL when there is no memory. */
void *price_map_pages(size_t size);

/* The pages at pages, size bytes, made new_size bytes, contents kept, perhaps
 * elsewhere (at the same offsets within a page); NULL and the pages unchanged
 * when there is no memory. */
void *price_resize_pages(void *pages, size_t size, size_t new_size);

void price_unmap_pages(void *pages, size_t size);

/* The whole huge pages inside [start, start + size) asked to be backed by
 * huge pages; nothing where the system has none, or refuses. */
void price_advise_huge_pages(void *start, size_t size);

/* The whole pages inside [start, start + size), whose contents are no longer
 * needed, given back to the system (they read as zeros if touched again);
 * nothing where the system cannot. */
void price_give_back_pages(void *start, size_t size);

typedef enum {
  PRICE_PAGES_MOVED,     /* to holds from's contents; from is no longer mapped */
  PRICE_PAGES_NOT_MOVED, /* nothing changed: the contents are the caller's to copy */
  PRICE_PAGES_LOST       /* to's memory could not be made whole: it must never
                            be touched or given back again */
} price_page_move;

/* The size bytes of pages at from (the module's own mapped pages) put in place
 * of those at to, in memory the caller owns and has not yet written (from an
 * allocator, say), both on page boundaries. The pages move only into private
 * memory that no file or other process sees, so that no one can tell them
 * from written pages. */
price_page_move price_move_pages(void *to, void *from, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* PRICE_SYSTEM_PAGES_H */
