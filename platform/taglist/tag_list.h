// TAG_LIST: the ordered list of kernel tags that carries every set of entities across a
// function boundary.
//
// A list is a row of slots. Removing a tag leaves a hole (a slot holding 0) instead of closing
// the gap, so the indexes of the other tags, and an iteration in progress, stay valid while
// tags are removed. Hence:
//   count()        number of slots, holes included; 0 only for an empty (or purged) list.
//   valid_count()  number of tags, holes excluded.
// The tag 0 means "no entity": it is never stored, and next() uses it to say "no more".
//
// Iteration: reset() puts the cursor before the first slot; next() returns the next tag after
// the cursor, skipping holes, and 0 at the end. position() and set_position() let a routine
// walk a list it was given and put the caller's cursor back before returning.
#pragma once

#include <cstdint>
#include <vector>

class TAG_LIST {
 public:
  TAG_LIST() = default;
  // A copy holds the same slots (holes included) with its cursor at the start.
  TAG_LIST(const TAG_LIST &other);
  TAG_LIST &operator=(const TAG_LIST &other);
  TAG_LIST(TAG_LIST &&other) noexcept;
  TAG_LIST &operator=(TAG_LIST &&other) noexcept;
  ~TAG_LIST() = default;

  // Unique add: appends the tag unless the list holds it already. 1 when appended, 0 when it
  // was present or is 0.
  int add(int tag);
  // Unique add of each tag of the array, in order; the number of tags appended. A null array
  // or a count below 1 adds nothing.
  int add(const int *tags, int n);
  // Unique add of each tag of the other list, in its order (holes skipped); the number
  // appended. Adding a list to itself appends nothing.
  int add(const TAG_LIST &other);

  // Plain add: appends the tag as it comes, duplicates allowed. 1 when appended, 0 for tag 0.
  int add_no_check(int tag);
  int add_no_check(const int *tags, int n);
  int add_no_check(const TAG_LIST &other);

  // Turns every slot holding the tag into a hole; the number of slots cleared (0 when the
  // tag is not in the list).
  int remove(int tag);

  // The index of the first slot holding the tag, or -1 (also for tag 0).
  int find(int tag) const;

  int count() const { return static_cast<int>(slots_.size()); }
  int valid_count() const { return valid_; }

  // The slot at index i: a tag, or 0 for a hole or an index outside 0..count() - 1.
  int operator[](int i) const;

  void reset() { cursor_ = 0; }
  int next();
  int position() const { return cursor_; }
  // Clamped to 0..count().
  void set_position(int pos);

  // Empties the list and resets its cursor.
  void purge();

  // The tags (holes skipped) in list order.
  std::vector<int> to_vector() const;
  // Writes at most `capacity` tags (holes skipped) into out; the number written.
  int copy_to(int *out, int capacity) const;
  // A C-runtime (malloc) array of the tags, holes skipped, released by the caller with free();
  // null with *n = 0 when the list has no tag. n may be null.
  int *to_array(int *n) const;

 private:
  std::vector<std::int32_t> slots_;
  int valid_ = 0;
  int cursor_ = 0;
};
