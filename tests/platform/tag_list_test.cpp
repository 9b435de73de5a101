#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "taglist/tag_list.h"

namespace tag_list_test {

namespace {

std::vector<int> Slots(const TAG_LIST &l) {
  std::vector<int> s;
  for (int i = 0; i < l.count(); ++i) s.push_back(l[i]);
  return s;
}

TEST(TagList, OperationTable) {
  struct Step {
    std::string op;
    int tag;
    int result;
    std::vector<int> slots;
    int valid;
  };
  const Step steps[] = {
      {"add", 5, 1, {5}, 1},
      {"add", 7, 1, {5, 7}, 2},
      {"add", 5, 0, {5, 7}, 2},                 // duplicate refused
      {"add_no_check", 5, 1, {5, 7, 5}, 3},     // duplicate kept
      {"add", 0, 0, {5, 7, 5}, 3},              // the null tag is never stored
      {"add_no_check", 0, 0, {5, 7, 5}, 3},
      {"remove", 5, 2, {0, 7, 0}, 1},           // every copy becomes a hole
      {"remove", 9, 0, {0, 7, 0}, 1},
      {"find", 5, -1, {0, 7, 0}, 1},
      {"add", 5, 1, {0, 7, 0, 5}, 2},           // re-added at the end, holes stay
      {"find", 7, 1, {0, 7, 0, 5}, 2},
      {"find", 0, -1, {0, 7, 0, 5}, 2},         // a hole is not a tag
      {"remove", 7, 1, {0, 0, 0, 5}, 1},
      {"purge", 0, 0, {}, 0},
      {"add", 7, 1, {7}, 1},
  };
  TAG_LIST l;
  for (const Step &s : steps) {
    int r = 0;
    if (s.op == "add") r = l.add(s.tag);
    else if (s.op == "add_no_check") r = l.add_no_check(s.tag);
    else if (s.op == "remove") r = l.remove(s.tag);
    else if (s.op == "find") r = l.find(s.tag);
    else if (s.op == "purge") l.purge();
    SCOPED_TRACE(s.op + " " + std::to_string(s.tag));
    EXPECT_EQ(r, s.result);
    EXPECT_EQ(Slots(l), s.slots);
    EXPECT_EQ(l.count(), static_cast<int>(s.slots.size()));
    EXPECT_EQ(l.valid_count(), s.valid);
  }
}

TEST(TagList, AddsArraysAndListsWithAndWithoutCheck) {
  TAG_LIST l;
  const int tags[] = {3, 4, 3, 0, 5};
  EXPECT_EQ(l.add(tags, 5), 3);
  EXPECT_EQ(Slots(l), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(l.add(nullptr, 3), 0);
  EXPECT_EQ(l.add(tags, -1), 0);

  TAG_LIST other;
  other.add_no_check(tags, 5);
  other.remove(4);  // a hole in the source is skipped
  EXPECT_EQ(Slots(other), (std::vector<int>{3, 0, 3, 5}));
  TAG_LIST u, p;
  EXPECT_EQ(u.add(other), 2);
  EXPECT_EQ(Slots(u), (std::vector<int>{3, 5}));
  EXPECT_EQ(p.add_no_check(other), 3);
  EXPECT_EQ(Slots(p), (std::vector<int>{3, 3, 5}));

  EXPECT_EQ(l.add(l), 0);  // a list holds all of its own tags already
  EXPECT_EQ(l.add_no_check(l), 3);
  EXPECT_EQ(Slots(l), (std::vector<int>{3, 4, 5, 3, 4, 5}));
}

TEST(TagList, IterationSkipsHolesAndSurvivesRemoval) {
  TAG_LIST l;
  for (int t : {10, 20, 30, 40}) l.add(t);
  l.remove(20);
  l.reset();
  EXPECT_EQ(l.next(), 10);
  l.remove(30);  // removal while walking keeps the cursor's place
  EXPECT_EQ(l.next(), 40);
  EXPECT_EQ(l.next(), 0);
  EXPECT_EQ(l.next(), 0);
  l.reset();  // reset restarts iteration and leaves the contents
  EXPECT_EQ(l.next(), 10);
  EXPECT_EQ(l.valid_count(), 2);
}

TEST(TagList, CursorCanBeSavedAndRestored) {
  TAG_LIST l;
  for (int t : {1, 2, 3, 4}) l.add(t);
  l.reset();
  l.next();
  l.next();
  const int saved = l.position();
  // A nested walk of the same list, as a helper that looks through its caller's list does.
  l.reset();
  int sum = 0;
  for (int t = l.next(); t; t = l.next()) sum += t;
  EXPECT_EQ(sum, 10);
  l.set_position(saved);
  EXPECT_EQ(l.next(), 3);
  l.set_position(99);
  EXPECT_EQ(l.position(), l.count());
  EXPECT_EQ(l.next(), 0);
  l.set_position(-5);
  EXPECT_EQ(l.next(), 1);
}

TEST(TagList, CopiesKeepHolesAndAreIndependent) {
  TAG_LIST a;
  for (int t : {1, 2, 3}) a.add(t);
  a.remove(2);
  a.reset();
  a.next();
  TAG_LIST b(a);
  EXPECT_EQ(Slots(b), (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(b.valid_count(), 2);
  EXPECT_EQ(b.next(), 1);  // the copy starts at the beginning
  b.add(9);
  EXPECT_EQ(a.find(9), -1);
  TAG_LIST c;
  c.add(42);
  c = a;
  EXPECT_EQ(Slots(c), Slots(a));
  const TAG_LIST &alias = c;
  c = alias;  // self-assignment keeps the contents
  EXPECT_EQ(c.valid_count(), 2);
  TAG_LIST d(std::move(c));
  EXPECT_EQ(d.valid_count(), 2);
  EXPECT_EQ(c.count(), 0);  // NOLINT(bugprone-use-after-move): moved-from list is empty
}

TEST(TagList, ConversionsSkipHoles) {
  TAG_LIST l;
  for (int t : {7, 8, 9}) l.add(t);
  l.remove(8);
  EXPECT_EQ(l.to_vector(), (std::vector<int>{7, 9}));
  int buf[1] = {0};
  EXPECT_EQ(l.copy_to(buf, 1), 1);
  EXPECT_EQ(buf[0], 7);
  int n = -1;
  int *arr = l.to_array(&n);
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(arr[1], 9);
  std::free(arr);
  EXPECT_EQ(l[-1], 0);
  EXPECT_EQ(l[3], 0);
  TAG_LIST empty;
  EXPECT_EQ(empty.to_array(&n), nullptr);
  EXPECT_EQ(n, 0);
}

}  // namespace

}  // namespace tag_list_test
