#include "flange/flange_edge_names.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/body_boolean_version.h"
#include "moniker/monikers.h"

namespace flange_edge_names_test {

namespace {

using Place = std::tuple<long long, long long, long long, long long, long long, long long>;

Place PlaceOf(QZ_tag_t edge) {
  const QZ_BOX_t b = ktest::Box(edge);
  const auto r = [](double c) { return std::llround(c * 1000); };
  return {r(b.coord[0]), r(b.coord[1]), r(b.coord[2]), r(b.coord[3]), r(b.coord[4]), r(b.coord[5])};
}

// Names each face of the block after the side it faces: faces on the same plane in two bodies
// get the same name. The values run against the kernel's face order of a block.
void NameFacesBySide(QZ_tag_t body) {
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t b = ktest::Box(face);
    int side = 0;
    for (int k = 0; k < 3; ++k)
      if (b.coord[k + 3] - b.coord[k] < 1e-9) side = 2 * k + (b.coord[k] > 0 ? 1 : 0);
    ASSERT_EQ(KrMReplaceMonikerName(face, KrMMonikerLateral, 60 - side, 0), 0);
  }
}

// The edges of the body where they lie, in the kernel's order.
std::vector<Place> KernelOrder(QZ_tag_t body) {
  std::vector<Place> out;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) out.push_back(PlaceOf(e));
  return out;
}

// Each edge's completion serial, counted from the body's first, by where the edge lies.
std::map<Place, int> SerialsByPlace(QZ_tag_t body) {
  std::map<Place, int> serials;
  int first = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    KrMMonikerName name{};
    EXPECT_EQ(KrMGetMoniker(e, &name), 0);
    if (name.kind != KrMMonikerCompleted) continue;
    serials[PlaceOf(e)] = name.value;
    first = first ? std::min(first, name.value) : name.value;
  }
  for (auto &entry : serials) entry.second -= first;
  return serials;
}

// The same block made whole and made of two halves united: the kernel lists their edges in
// different orders, and the names by faces must not follow it. One edge named beforehand keeps
// its name in both.
TEST(FlangeEdgeNames, FollowTheFacesNotTheKernelOrder) {
  QZ_tag_t whole = kbt::Block(10, 20, 30, 0, 0, 0);
  QZ_tag_t lower = kbt::Block(10, 20, 15, 0, 0, 0), upper = kbt::Block(10, 20, 15, 0, 0, 15);
  ASSERT_EQ(TW_BODY_boolean(&upper, &lower, QZ_boolean_unite_c, nullptr, 0, nullptr), 0);
  const QZ_tag_t joined = lower;
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, joined).size(), 6u);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_edges, joined).size(), 12u);
  ASSERT_NE(KernelOrder(whole), KernelOrder(joined)) << "the fixture must list its edges differently";

  const Place named = PlaceOf(kfix::Ask(QZ_BODY_ask_edges, whole).front());
  for (QZ_tag_t body : {whole, joined}) {
    NameFacesBySide(body);
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
      if (PlaceOf(e) == named) {
        ASSERT_EQ(KrMReplaceMonikerName(e, KrMMonikerLateral, 7, 0), 0);
      }
    }
    ASSERT_EQ(TWSMNameUnnamedEdgesByFaces(body), 0);
  }

  const std::map<Place, int> a = SerialsByPlace(whole), b = SerialsByPlace(joined);
  EXPECT_EQ(a.size(), 11u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.count(named), 0u);
  std::vector<int> serials;
  for (const auto &entry : a) serials.push_back(entry.second);
  std::sort(serials.begin(), serials.end());
  for (int i = 0; i < static_cast<int>(serials.size()); ++i) EXPECT_EQ(serials[i], i);
  QZ_ENTITY_delete(1, &whole);
  QZ_ENTITY_delete(1, &lower);
}

TEST(FlangeEdgeNames, ADeadBodyIsRefused) {
  QZ_tag_t body = kbt::Block(1, 1, 1, 0, 0, 0);
  ASSERT_EQ(QZ_ENTITY_delete(1, &body), 0);
  EXPECT_EQ(TWSMNameUnnamedEdgesByFaces(body), -1);
}

}  // namespace

}  // namespace flange_edge_names_test
