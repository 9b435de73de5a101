#include "flatpattern/added_geometry.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/added_geometry.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kTol = 1e-3;
constexpr double kPi = 3.141592653589793;

// A B-curve through the points in turn, degree 1 (a straight segment when there are two), over
// [0, number of spans].
QZ_tag_t Polyline(std::vector<std::vector<double>> points) {
  std::vector<double> vertices;
  for (const auto &p : points) vertices.insert(vertices.end(), p.begin(), p.end());
  std::vector<double> knots;
  std::vector<int> mult;
  for (std::size_t i = 0; i < points.size(); ++i) {
    knots.push_back(static_cast<double>(i));
    mult.push_back(i == 0 || i + 1 == points.size() ? 2 : 1);
  }
  QZ_BCURVE_sf_t sf{};
  sf.degree = 1;
  sf.n_vertices = static_cast<int>(points.size());
  sf.vertex_dim = 3;
  sf.vertex = vertices.data();
  sf.n_knots = static_cast<int>(knots.size());
  sf.knot_mult = mult.data();
  sf.knot = knots.data();
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &c), 0);
  return c;
}
QZ_tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
  return Polyline({{x0, y0, z0}, {x1, y1, z1}});
}

QZ_tag_t Point(double x, double y, double z) {
  QZ_POINT_sf_t sf{{{x, y, z}}};
  QZ_tag_t p = 0;
  EXPECT_EQ(QZ_POINT_create(&sf, &p), 0);
  return p;
}

QZ_VECTOR_t At(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

void ExpectAt(const QZ_VECTOR_t &p, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(p.coord[0], x, tol);
  EXPECT_NEAR(p.coord[1], y, tol);
  EXPECT_NEAR(p.coord[2], z, tol);
}

// What the body hands back, copied out of the host's arrays (which are freed).
struct Item {
  int curve, face, inputFace;
  double interval[2];
};
std::vector<Item> ReadBack(QZ_tag_t body, int *status = nullptr) {
  int32_t *curves = nullptr, *faces = nullptr, *inputs = nullptr, count = -1;
  double *intervals = nullptr;
  const int32_t s = ZB_api_GetAddedUnfoldedGeometry(body, kTol, &curves, &intervals, &faces, &inputs, &count);
  if (status) *status = s;
  else
    EXPECT_EQ(s, 0);
  std::vector<Item> items;
  for (int i = 0; i < count; ++i)
    items.push_back({curves[i], faces[i], inputs[i], {intervals[2 * i], intervals[2 * i + 1]}});
  for (void *p : {static_cast<void *>(curves), static_cast<void *>(faces), static_cast<void *>(inputs),
                  static_cast<void *>(intervals)})
    std::free(p);
  return items;
}

// Every item stored on the faces of the body.
struct Stored {
  int face, source, stored, layer;
  double interval[2];
};
std::vector<Stored> StoredItems(QZ_tag_t body) {
  std::vector<Stored> all;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int *source = nullptr, *input = nullptr, *stored = nullptr, *layer = nullptr, count = 0;
    double *intervals = nullptr;
    EXPECT_EQ(KrMGetAddedGeometry(f, &source, &input, &stored, &intervals, &layer, &count), 0);
    for (int i = 0; i < count; ++i)
      all.push_back({f, source[i], stored[i], layer[i], {intervals[2 * i], intervals[2 * i + 1]}});
    for (void *p : {static_cast<void *>(source), static_cast<void *>(input), static_cast<void *>(stored),
                    static_cast<void *>(layer), static_cast<void *>(intervals)})
      std::free(p);
  }
  return all;
}

int Add(QZ_tag_t body, std::vector<int32_t> entities, std::vector<int32_t> faces) {
  return ZB_api_AddGeometryToUnfold(body, kTol, entities.data(), faces.data(), static_cast<int32_t>(entities.size()));
}

TEST(AddedGeometry, ALineOnTheVerticalFlangeUnbendsAndRebendsWithIt) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t line = Line(2, 5, 4, 2, 5, 10);
  ASSERT_EQ(Add(l.body, {line}, {l.outerFlat2}), 0);
  ASSERT_EQ(StoredItems(l.body).size(), 1u);

  const TWSMID bendId = foldfix::IdOf(l.outerBend), baseId = foldfix::IdOf(l.outerFlat1);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
  const double L = smfix::DevelopedBendLength();
  std::vector<Item> flat = ReadBack(l.body);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].inputFace, l.outerFlat2);
  ExpectAt(At(flat[0].curve, flat[0].interval[0]), 2 + L, 5, 0);
  ExpectAt(At(flat[0].curve, flat[0].interval[1]), 8 + L, 5, 0);

  TAG_LIST flatBend, base;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &flatBend));
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, baseId, &base));
  int32_t flatBends[1] = {flatBend.to_vector().front()};
  ASSERT_EQ(ZB_api_rebend(flatBends, 1, base.to_vector().front(), 1.0, l.body, 4, 1, 0, 0), 0);
  std::vector<Item> back = ReadBack(l.body);
  ASSERT_EQ(back.size(), 1u);
  ExpectAt(At(back[0].curve, back[0].interval[0]), 2, 5, 4);
  ExpectAt(At(back[0].curve, back[0].interval[1]), 2, 5, 10);
}

TEST(AddedGeometry, NoAddedGeometryReadsBackAsNullArrays) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int32_t *curves = reinterpret_cast<int32_t *>(8), *faces = nullptr, *inputs = nullptr, count = -1;
  double *intervals = nullptr;
  ASSERT_EQ(ZB_api_GetAddedUnfoldedGeometry(l.body, kTol, &curves, &intervals, &faces, &inputs, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(curves, nullptr);
  EXPECT_EQ(intervals, nullptr);
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(inputs, nullptr);
}

}  // namespace
