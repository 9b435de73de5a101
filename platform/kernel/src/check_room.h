// Kernel-private: working room for the checks, kept from one call to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace qzk {

// More entries than this in a kept list is a huge body's peak, not what most calls use: its room
// is let go rather than held for the thread's life.
constexpr size_t kKeptRoomCap = size_t{1} << 16;

// The first slot to probe for an address in an open-addressing table of `slots` (a power of two):
// heap blocks share their low bits, so these are shifted off and the rest spread.
inline size_t address_slot(const void *p, size_t slots) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & (slots - 1);
}

// Empties kept lists, each keeping its room unless a huge body left it beyond the cap.
template <class... Lists>
void clear_kept(Lists &...lists) {
  const auto one = [](auto &list) {
    if (list.capacity() > kKeptRoomCap) std::remove_reference_t<decltype(list)>().swap(list);
    else list.clear();
  };
  (one(lists), ...);
}

// The checks run on every face and shell a boolean or a local change makes, and each call would
// otherwise take its lists from the heap afresh. `Room` (with a `clear()` that empties it, holding
// no shape, and keeps its capacity up to the cap, with `clear_kept`) is kept per thread; a call
// made while it is in use (nested) works in room of its own.
template <class Room>
class BorrowedRoom {
 public:
  BorrowedRoom() {
    Slot &s = slot();
    if (s.busy) {
      room_ = &own_.emplace();
    } else {
      s.busy = true;
      room_ = &s.room;
    }
  }
  ~BorrowedRoom() {
    room_->clear();
    if (!own_) slot().busy = false;
  }
  BorrowedRoom(const BorrowedRoom &) = delete;
  BorrowedRoom &operator=(const BorrowedRoom &) = delete;

  Room &operator*() { return *room_; }
  Room *operator->() { return room_; }

 private:
  struct Slot {
    Room room;
    bool busy = false;
  };
  static Slot &slot() {
    static thread_local Slot s;
    return s;
  }
  Room *room_ = nullptr;
  std::optional<Room> own_;
};

}  // namespace qzk
