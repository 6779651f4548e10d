/* Memory of the module's own for the replies to a whole input, and their
 * handing over to the bytes object that returns them. A large room is pages of
 * its own, on huge pages where the system has them, placed at the offset
 * within a page where the object's storage will start, so that its pages can
 * move into that storage rather than be copied (Linux): the replies are then
 * written once into fresh memory, not written and copied. A small room, or one
 * on a system where pages cannot move, is from malloc, and copied. */
#ifndef PRICE_REPLY_ROOM_H
#define PRICE_REPLY_ROOM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* From this many bytes on, a room is pages of its own, where the system
 * allows: below it, mapping and moving pages costs more than copying. */
#define PRICE_REPLY_ROOM_PAGES_FROM ((size_t)4 << 20)

typedef struct {
  char *replies; /* the room's first byte */
  size_t room;   /* its bytes */
  char *pages;   /* the pages that hold it, NULL when it is from malloc */
  size_t mapped; /* their bytes */
} price_reply_room;

/* Room for room bytes, placed as like (where a block of that size from the
 * interpreter's allocator starts; any value for a room below
 * PRICE_REPLY_ROOM_PAGES_FROM) is within its page: 0, or -1 when memory ran
 * out. */
int price_reply_room_take(price_reply_room *reply_room, size_t room, uintptr_t like);

/* Twice the room, the replies kept: 0, or -1 (the room as it was) when memory
 * ran out. */
int price_reply_room_grow(price_reply_room *reply_room);

/* The room's first length bytes put at to, length bytes of memory the caller
 * owns and has not written, and the room given back: 0, or -1 when to's memory
 * was lost in a failed move of pages (then it must never be touched or given
 * back). Needs no interpreter. */
int price_reply_room_hand_over(price_reply_room *reply_room, char *to, size_t length);

/* The room given back unused. */
void price_reply_room_give_back(price_reply_room *reply_room);

#ifdef __cplusplus
}
#endif

#endif /* PRICE_REPLY_ROOM_H */
