// The read-ahead of a Windows pipe that cannot be asked how full it is, on
// the programs' one thread shim.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "standard_streams_windows.hpp"

namespace price {

StandardInput::ReadAhead* StandardInput::ReadAhead::start() {
  void* const memory = VirtualAlloc(nullptr, sizeof(ReadAhead) + kRingBytes,
                                    MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) {
    return nullptr;
  }
  auto* const read_ahead = new (memory) ReadAhead;
  read_ahead->ring = static_cast<char*>(memory) + sizeof(ReadAhead);
  if (!read_ahead->thread.start(run, read_ahead, kStackBytes)) {
    read_ahead->~ReadAhead();
    VirtualFree(memory, 0, MEM_RELEASE);
    return nullptr;
  }
  return read_ahead;  // its thread ends with the input, or with the process
}

void StandardInput::ReadAhead::run(void* self) { static_cast<ReadAhead*>(self)->read_ahead(); }

void StandardInput::ReadAhead::read_ahead() {
  const Lock held(lock);
  for (;;) {
    while (size == kRingBytes) {
      changed.wait(lock);
    }
    // The free bytes after the last one read ahead, up to the ring's end.
    const std::size_t end = (begin + size) % kRingBytes;
    const std::size_t room = std::min({kRingBytes - size, kRingBytes - end, kReadBytes});
    lock.unlock();
    const ReadResult result = read_input(ring + end, room);
    lock.lock();
    if (result.status == ReadStatus::data) {
      size += result.size;
    } else {
      ended = true;
      last = result;
    }
    changed.notify_all();
    if (ended) {
      return;
    }
  }
}

ReadResult StandardInput::ReadAhead::read(char* buffer, std::size_t most) {
  const Lock held(lock);
  while (size == 0 && !ended) {
    changed.wait(lock);
  }
  ReadResult result = last;
  if (size > 0) {
    const std::size_t taken = std::min({most, size, kRingBytes - begin});
    std::memcpy(buffer, ring + begin, taken);
    begin = (begin + taken) % kRingBytes;
    size -= taken;
    result = {ReadStatus::data, taken, 0};
    changed.notify_all();
  }
  return result;
}

bool StandardInput::ReadAhead::readable_within(int milliseconds) {
  const Lock held(lock);
  if (size == 0 && !ended && milliseconds > 0) {
    changed.wait_for(lock, milliseconds);
  }
  return size > 0 || ended;
}

}  // namespace price
