/* The room for a whole input's replies, and their handing over: pages of the
 * module's own that move into the caller's memory where the system allows,
 * copied otherwise. */
#include "reply_room.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "system_pages.h"

static size_t round_up(size_t size, size_t page) { return (size + page - 1) / page * page; }

int price_reply_room_take(price_reply_room *reply_room, size_t room, uintptr_t like) {
  const size_t page = price_page_size();
  reply_room->pages = NULL;
  reply_room->mapped = 0;
  reply_room->room = room;
  if (page != 0 && room >= PRICE_REPLY_ROOM_PAGES_FROM && room <= SIZE_MAX / 2 - page) {
    const size_t offset = like % page;
    const size_t mapped = round_up(offset + room, page);
    char *const pages = (char *)price_map_pages(mapped);
    if (pages != NULL) {
      reply_room->pages = pages;
      reply_room->mapped = mapped;
      reply_room->replies = pages + offset;
      return 0;
    }
  }
  reply_room->replies = (char *)malloc(room);
  if (reply_room->replies == NULL) {
    return -1;
  }
  price_advise_huge_pages(reply_room->replies, room);
  return 0;
}

int price_reply_room_grow(price_reply_room *reply_room) {
  const size_t room = reply_room->room;
  if (room > SIZE_MAX / 4) {
    return -1; /* no memory holds twice the room */
  }
  if (reply_room->pages != NULL) {
    const size_t offset = (size_t)(reply_room->replies - reply_room->pages);
    const size_t mapped = round_up(offset + 2 * room, price_page_size());
    char *const pages = (char *)price_resize_pages(reply_room->pages, reply_room->mapped, mapped);
    if (pages == NULL) {
      return -1;
    }
    reply_room->pages = pages;
    reply_room->mapped = mapped;
    reply_room->replies = pages + offset;
  } else {
    /* realloc moves large blocks by remapping their pages, not by copying. */
    char *const larger = (char *)realloc(reply_room->replies, 2 * room);
    if (larger == NULL) {
      return -1;
    }
    price_advise_huge_pages(larger + room, room);
    reply_room->replies = larger;
  }
  reply_room->room = 2 * room;
  return 0;
}

/* Copied a piece at a time, each piece's pages given back once copied: the
 * replies are held twice for a piece, not for their length. */
static void copy_replies(char *to, char *from, size_t length) {
  const size_t piece = (size_t)8 << 20;
  price_advise_huge_pages(to, length);
  for (size_t done = 0; done < length; done += piece) {
    const size_t size = length - done < piece ? length - done : piece;
    memcpy(to + done, from + done, size);
    price_give_back_pages(from + done, size);
  }
}

/* Unmaps [first, last) of the room's pages, if any. */
static void unmap_range(char *first, char *last) {
  if (last > first) {
    price_unmap_pages(first, (size_t)(last - first));
  }
}

/* The whole pages of to's replies moved there, the bytes before and after
 * them copied. Once they have moved, the room's pages are unmapped around the
 * hole the move left, never over it: another thread may have been given that
 * address range since, and it is not the room's any more. */
static int move_replies(price_reply_room *reply_room, char *to, size_t length) {
  char *const from = reply_room->replies;
  const size_t page = price_page_size();
  const size_t head = round_up((uintptr_t)to, page) - (uintptr_t)to;
  const size_t body = (length - head) / page * page;
  memcpy(to, from, head);
  memcpy(to + head + body, from + head + body, length - head - body);
  switch (price_move_pages(to + head, from + head, body)) {
    case PRICE_PAGES_MOVED:
      unmap_range(reply_room->pages, from + head);
      unmap_range(from + head + body, reply_room->pages + reply_room->mapped);
      reply_room->pages = NULL;
      reply_room->replies = NULL;
      return 0;
    case PRICE_PAGES_NOT_MOVED:
      copy_replies(to + head, from + head, body);
      return 0;
    default:
      return -1;
  }
}

int price_reply_room_hand_over(price_reply_room *reply_room, char *to, size_t length) {
  int handed = 0;
  if (reply_room->pages != NULL && length >= PRICE_REPLY_ROOM_PAGES_FROM &&
      (uintptr_t)to % price_page_size() == (uintptr_t)reply_room->replies % price_page_size()) {
    handed = move_replies(reply_room, to, length);
  } else {
    copy_replies(to, reply_room->replies, length);
  }
  price_reply_room_give_back(reply_room);
  return handed;
}

void price_reply_room_give_back(price_reply_room *reply_room) {
  if (reply_room->pages != NULL) { /* none once they have moved */
    price_unmap_pages(reply_room->pages, reply_room->mapped);
  } else {
    free(reply_room->replies);
  }
  reply_room->pages = NULL;
  reply_room->replies = NULL;
}
