// The owner of kernel arrays: released exactly once on every path, handed out on request.
#include "base/kernel_array.h"

#include <gtest/gtest.h>

#include <qz/qz.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"

namespace kernel_array_test {

namespace {

static_assert(!std::is_copy_constructible_v<TWKernelArray<int>>);
static_assert(!std::is_copy_assignable_v<TWKernelArray<int>>);
static_assert(std::is_nothrow_move_constructible_v<TWKernelArray<int>>);

// A kernel block of n ints 0, 1, ... n-1.
int *Block(int n) {
  int *p = nullptr;
  EXPECT_EQ(QZ_MEMORY_alloc(sizeof(int) * n, reinterpret_cast<void **>(&p)), QZ_ERROR_no_errors);
  for (int i = 0; i < n; ++i) p[i] = i;
  return p;
}

// The kernel answers bad_argument for a pointer it no longer holds.
bool Released(int *p) { return QZ_MEMORY_free(p) == QZ_ERROR_bad_argument; }

TEST(KernelArray, ReleasedWhenTheScopeEnds) {
  int *raw = Block(3);
  { TWKernelArray<int> a(raw); }
  EXPECT_TRUE(Released(raw));
}

TEST(KernelArray, MovedOwnershipReleasesOnce) {
  int *raw = Block(3);
  {
    TWKernelArray<int> a(raw);
    TWKernelArray<int> b(std::move(a));
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), raw);
    TWKernelArray<int> c;
    c = std::move(b);
    EXPECT_EQ(c[2], 2);
  }
  EXPECT_TRUE(Released(raw));
}

TEST(KernelArray, OutReleasesWhatItHeld) {
  int *first = Block(2);
  TWKernelArray<int> a(first);
  int **slot = a.out();
  EXPECT_TRUE(Released(first));
  EXPECT_EQ(a.get(), nullptr);
  *slot = Block(1);
  EXPECT_NE(a.get(), nullptr);
}

TEST(KernelArray, ReleaseHandsTheArrayOver) {
  int *raw = Block(2);
  {
    TWKernelArray<int> a(raw);
    EXPECT_EQ(a.release(), raw);
  }
  EXPECT_EQ(QZ_MEMORY_free(raw), QZ_ERROR_no_errors);
}

TEST(KernelArray, CountedItemsFromAKernelEnquiry) {
  const int box = kfix::MakeBox();
  TWKernelArray<QZ_tag_t> faces;
  ASSERT_EQ(QZ_BODY_ask_faces(box, faces.count_out(), faces.out()), QZ_ERROR_no_errors);
  EXPECT_EQ(faces.count(), 6);
  EXPECT_EQ(faces.span().size(), 6u);
  int visited = 0;
  for (QZ_tag_t f : faces) visited += f != 0;
  EXPECT_EQ(visited, 6);
  int *raw = faces.get();
  const std::vector<int> copy = faces.take();
  EXPECT_EQ(copy.size(), 6u);
  EXPECT_EQ(faces.get(), nullptr);
  EXPECT_EQ(faces.count(), 0);
  EXPECT_TRUE(Released(raw));
  EXPECT_EQ(TWAskKernelList(QZ_BODY_ask_faces, box), copy);
  QZ_ENTITY_delete(1, &box);
}

TEST(KernelArray, ResetAnswersTheKernelsCode) {
  TWKernelArray<int> empty;
  EXPECT_EQ(empty.reset(), QZ_ERROR_no_errors);
  int *raw = Block(1);
  TWKernelArray<int> a(raw);
  QZ_TEST_fail_next("QZ_MEMORY_free", 7);
  EXPECT_EQ(a.reset(), 7);
  QZ_TEST_clear_failures();
  // Still held after a refused release, and released by the next try.
  EXPECT_EQ(a.get(), raw);
  EXPECT_EQ(a.reset(), QZ_ERROR_no_errors);
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_TRUE(Released(raw));
}

TEST(KernelArray, FieldOfAResultRecordIsReleasedAndCleared) {
  int *field = Block(2);
  int *raw = field;
  EXPECT_EQ(TWFreeKernelArray(field), QZ_ERROR_no_errors);
  EXPECT_EQ(field, nullptr);
  EXPECT_TRUE(Released(raw));
}

TEST(KernelArray, ListEnquiryFailureLeavesTheListAlone) {
  std::vector<int> list{42};
  EXPECT_NE(TWAskKernelList(QZ_BODY_ask_faces, 0, &list), QZ_ERROR_no_errors);
  EXPECT_EQ(list, std::vector<int>{42});
  bool ok = true;
  EXPECT_TRUE(TWAskKernelList(QZ_BODY_ask_faces, 0, &ok).empty());
  EXPECT_FALSE(ok);
}

}  // namespace

// An edge's faces held for reading: the kernel's list for two faces and for one (a sheet's edge);
// one holder asked again after a failure, or after a success, says what its last question got.
TEST(EdgeFaces, HoldsTheLastAnswerOfTheKernel) {
  const QZ_tag_t bodies[] = {kfix::MakePlateWithHole(), kbt::SheetZ(10, 20, 0, 0, 0)};
  TWEdgeFaces faces;
  std::size_t counts[3] = {};
  for (QZ_tag_t body : bodies) {
    ASSERT_NE(body, 0);
    for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, body)) {
      const std::vector<QZ_tag_t> expected = kfix::Ask(QZ_EDGE_ask_faces, edge);
      ASSERT_EQ(faces.Ask(edge), QZ_ERROR_no_errors);
      EXPECT_TRUE(faces.ok());
      EXPECT_EQ(std::vector<int>(faces.begin(), faces.end()), expected) << "edge " << edge;
      for (QZ_tag_t f : expected) EXPECT_TRUE(faces.Has(f));
      ++counts[std::min<std::size_t>(expected.size(), 2)];
    }
  }
  EXPECT_GT(counts[1], 0u);
  EXPECT_GT(counts[2], 0u);
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, bodies[0])[0];
  int n = 0;
  QZ_tag_t *none = nullptr;
  const int code = QZ_EDGE_ask_faces(face, &n, &none);
  ASSERT_NE(code, QZ_ERROR_no_errors);
  EXPECT_EQ(faces.Ask(face), code);  // after a good answer: the failure replaces it
  EXPECT_FALSE(faces.ok());
  EXPECT_EQ(faces.count(), 0);
  EXPECT_FALSE(faces.Has(kfix::Ask(QZ_EDGE_ask_faces, kfix::Ask(QZ_BODY_ask_edges, bodies[0])[0])[0]));
  const TWEdgeFaces notAnEdge(face);
  EXPECT_FALSE(notAnEdge.ok());
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, bodies[0])[0];
  ASSERT_EQ(faces.Ask(edge), QZ_ERROR_no_errors);  // and a good answer replaces a failure
  EXPECT_TRUE(faces.ok());
  EXPECT_EQ(faces.count(), 2);
  QZ_ENTITY_delete(2, bodies);
}

}  // namespace kernel_array_test
