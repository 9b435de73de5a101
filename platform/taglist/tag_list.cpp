/*
 * Stores tags in a row of slots with a running count of the non-zero ones and a cursor for one
 * walk at a time. The array and list forms of adding go through the single-tag forms, so the zero
 * test and the count are kept in one place. Readers that size a buffer rely on that count being
 * exact. Appending and removing leave the cursor alone, so a walk in progress also reaches tags
 * appended during it.
 */
#include "taglist/tag_list.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

TAG_LIST::TAG_LIST(const TAG_LIST &other) : slots_(other.slots_), valid_(other.valid_), cursor_(0) {}

TAG_LIST &TAG_LIST::operator=(const TAG_LIST &other) {
  if (this != &other) {
    slots_ = other.slots_;
    valid_ = other.valid_;
    cursor_ = 0;
  }
  return *this;
}

TAG_LIST::TAG_LIST(TAG_LIST &&other) noexcept
    : slots_(std::move(other.slots_)), valid_(other.valid_), cursor_(0) {
  // A moved-from vector is only promised to be in some valid state, and the source's int members
  // keep their old values, so all three are reset to leave a consistent empty list.
  other.slots_.clear();
  other.valid_ = 0;
  other.cursor_ = 0;
}

TAG_LIST &TAG_LIST::operator=(TAG_LIST &&other) noexcept {
  // Without this test a self-move would clear the very slots it should keep.
  if (this != &other) {
    slots_ = std::move(other.slots_);
    valid_ = other.valid_;
    cursor_ = 0;
    other.slots_.clear();
    other.valid_ = 0;
    other.cursor_ = 0;
  }
  return *this;
}

namespace {
// Room for more slots at once, growing as push_back would so that many small adds stay linear.
void make_room(std::vector<std::int32_t> &slots, std::size_t more) {
  const std::size_t need = slots.size() + more;
  // With 100 slots at capacity 100 and 3 more to come, this reserves 200, not 103. Reserving just
  // the need would reallocate on every small batch.
  if (need > slots.capacity()) slots.reserve(std::max(need, 2 * slots.capacity()));
}
}  // namespace

int TAG_LIST::add_no_check(int tag) {
  if (tag == 0) return 0;
  slots_.push_back(tag);
  ++valid_;
  return 1;
}

int TAG_LIST::add(int tag) {
  // The search scans the whole row, so building a list of n distinct tags this way takes time that
  // grows with n squared.
  if (tag == 0 || find(tag) >= 0) return 0;
  return add_no_check(tag);
}

int TAG_LIST::add(const int *tags, int n) {
  int added = 0;
  for (int i = 0; tags && i < n; ++i) added += add(tags[i]);
  return added;
}

int TAG_LIST::add_no_check(const int *tags, int n) {
  if (tags && n > 0) make_room(slots_, static_cast<std::size_t>(n));
  int added = 0;
  for (int i = 0; tags && i < n; ++i) added += add_no_check(tags[i]);
  return added;
}

int TAG_LIST::add(const TAG_LIST &other) {
  if (&other == this) return 0;
  int added = 0;
  for (int tag : other.slots_) added += add(tag);
  return added;
}

int TAG_LIST::add_no_check(const TAG_LIST &other) {
  // Appending a list to itself must not walk the slots it is appending: walk a count fixed first.
  const std::size_t n = other.slots_.size();
  make_room(slots_, n);
  int added = 0;
  // Holes are dropped on the way: [5, 0, 7] appended to itself becomes [5, 0, 7, 5, 7] and the
  // result is 2.
  for (std::size_t i = 0; i < n; ++i) added += add_no_check(other.slots_[i]);
  return added;
}

int TAG_LIST::remove(int tag) {
  if (tag == 0) return 0;
  int removed = 0;
  // Plain adds may have stored the tag several times, so the scan doesn't stop at the first match:
  // removing 4 from [4, 9, 4] leaves [0, 9, 0], and valid_ drops from 3 to 1.
  for (auto &slot : slots_) {
    if (slot == tag) {
      slot = 0;
      ++removed;
    }
  }
  valid_ -= removed;
  return removed;
}

int TAG_LIST::find(int tag) const {
  // Searching for 0 would otherwise find a hole and report its index.
  if (tag == 0) return -1;
  auto it = std::find(slots_.begin(), slots_.end(), tag);
  return it == slots_.end() ? -1 : static_cast<int>(it - slots_.begin());
}

int TAG_LIST::operator[](int i) const {
  if (i < 0 || i >= count()) return 0;
  return slots_[static_cast<std::size_t>(i)];
}

int TAG_LIST::next() {
  while (cursor_ < count()) {
    // The cursor steps past the slot before it is tested, so the tag just returned can be removed
    // without disturbing the walk.
    const int tag = slots_[static_cast<std::size_t>(cursor_++)];
    if (tag != 0) return tag;
  }
  return 0;
}

void TAG_LIST::set_position(int pos) { cursor_ = std::clamp(pos, 0, count()); }

void TAG_LIST::purge() {
  slots_.clear();
  valid_ = 0;
  cursor_ = 0;
}

std::vector<int> TAG_LIST::to_vector() const {
  std::vector<int> tags;
  tags.reserve(static_cast<std::size_t>(valid_));
  for (int tag : slots_)
    if (tag != 0) tags.push_back(tag);
  return tags;
}

int TAG_LIST::copy_to(int *out, int capacity) const {
  int written = 0;
  for (int tag : slots_) {
    if (!out || written >= capacity) break;
    if (tag != 0) out[written++] = tag;
  }
  return written;
}

int *TAG_LIST::to_array(int *n) const {
  if (n) *n = 0;
  // Leaving before malloc matters because a request for zero bytes may return a non-null pointer.
  if (valid_ == 0) return nullptr;
  auto *out = static_cast<int *>(std::malloc(sizeof(int) * static_cast<std::size_t>(valid_)));
  if (!out) return nullptr;
  const int written = copy_to(out, valid_);
  if (n) *n = written;
  return out;
}
