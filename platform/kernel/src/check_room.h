// Kernel-private: working room for the checks, kept from one call to the next.
#pragma once

#include <optional>

namespace qzk {

// The checks run on every face and shell a boolean or a local change makes, and each call would
// otherwise take its lists from the heap afresh. `Room` (with a `clear()` that empties it, holding
// no shape, and keeps its capacity) is kept per thread; a call made while it is in use (nested)
// works in room of its own.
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
