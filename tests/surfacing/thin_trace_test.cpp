// The pieces of a traced sheet, measured: edges copied one after another into a wire until the
// chain closes, the next edge found by where it starts, fins and loops copied as they run, a
// loop given the geometry of a closed wire whatever its edge count, and one face made of a
// sheet's kept loops.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "featurecore/whole_body_operations.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/thin_attributes.h"
#include "surfacing/thin_cap_wires.h"
#include "surfacing/thin_trace.h"

namespace thin_trace_test {

namespace {

using namespace kfix;
using Point = std::array<double, 3>;

Point At(QZ_tag_t vertex) { return kbt::VertexAt(vertex); }

void ExpectAt(QZ_tag_t vertex, const Point &p) {
  ASSERT_NE(vertex, 0);
  const Point q = At(vertex);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], p[i], 1e-9) << i;
}

// The edge's start and end vertices, in its own direction.
std::array<QZ_tag_t, 2> Ends(QZ_tag_t edge) {
  QZ_tag_t v[2] = {0, 0};
  EXPECT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  return {v[0], v[1]};
}

QZ_tag_t MinimumBodyAt(const Point &p) {
  const QZ_POINT_sf_t sf{{{p[0], p[1], p[2]}}};
  QZ_tag_t point = 0, body = 0;
  EXPECT_EQ(QZ_POINT_create(&sf, &point), 0);
  EXPECT_EQ(QZ_POINT_make_minimum_body(point, &body), 0);
  return body;
}

// A closed wire of straight edges round the points.
QZ_tag_t ClosedWire(const std::vector<Point> &points) {
  std::vector<QZ_tag_t> source;
  for (size_t i = 0; i < points.size(); ++i) {
    const Point &p = points[i], &q = points[(i + 1) % points.size()];
    source.push_back(kbt::LineEdge(p[0], p[1], p[2], q[0], q[1], q[2]));
  }
  const QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 1e-6};
  int n = 0;
  QZ_tag_t *made = nullptr, wire = 0;
  EXPECT_EQ(QZ_EDGE_make_wire_body(static_cast<int>(source.size()), source.data(), &options, &wire, &n, &made), 0);
  QZ_MEMORY_free(made);
  return wire;
}

double Length(QZ_tag_t edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense), 0);
  double length = 0.0;
  EXPECT_EQ(QZ_CURVE_find_length(curve, &interval, &length), 0);
  return length;
}

bool IsOpen(QZ_tag_t wire) {
  int open = -1, first = 0, second = 0;
  EXPECT_EQ(TWisOpenWire(wire, &open, &first, &second), 0);
  return open != 0;
}

// The fin's start vertex (the vertex it leaves).
QZ_tag_t FinStart(QZ_tag_t fin) {
  QZ_tag_t edge = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_FIN_ask_edge(fin, &edge), 0);
  EXPECT_EQ(QZ_FIN_is_positive(fin, &positive), 0);
  return Ends(edge)[positive ? 0 : 1];
}

QZ_tag_t OnlyLoop(QZ_tag_t sheet) {
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, sheet);
  EXPECT_EQ(faces.size(), 1u);
  const std::vector<QZ_tag_t> loops = Ask(QZ_FACE_ask_loops, faces[0]);
  EXPECT_EQ(loops.size(), 1u);
  return loops[0];
}

// Edges copied one by one, each run on from the wire's free end: the free end moves along and is 0
// once the third edge closes the triangle (still a wire, with no open end). An edge that ends
// where the wire already has two edges makes a third there: 944.
TEST(ThinTrace, EdgesCopiedUntilTheChainCloses) {
  const QZ_tag_t sides[3] = {kbt::LineEdge(0, 0, 0, 4, 0, 0), kbt::LineEdge(4, 0, 0, 0, 4, 0),
                             kbt::LineEdge(0, 4, 0, 0, 0, 0)};
  const Point freeEnds[3] = {{4, 0, 0}, {0, 4, 0}, {}};
  int wire = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    int freeEnd = -1;
    ASSERT_EQ(KrMImprintEdgeOnWire(&wire, sides[i], &freeEnd), 0);
    ASSERT_NE(wire, 0);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), static_cast<size_t>(i + 1));
    if (i < 2) {
      ExpectAt(freeEnd, freeEnds[i]);
    } else {
      EXPECT_EQ(freeEnd, 0);
    }
  }
  EXPECT_EQ(TypeOf(wire), QZ_BODY_type_wire_c);
  EXPECT_FALSE(IsOpen(wire));

  int open = 0, freeEnd = -1;
  ASSERT_EQ(KrMImprintEdgeOnWire(&open, sides[0], &freeEnd), 0);
  ASSERT_EQ(KrMImprintEdgeOnWire(&open, sides[1], &freeEnd), 0);
  EXPECT_EQ(KrMImprintEdgeOnWire(&open, kbt::LineEdge(10, 0, 0, 4, 0, 0), &freeEnd), KrMThinEndNotChained);
}

// The next edge is the first, pool by pool, that starts where the vertex is: an edge ending there
// does not count, the open pool is read before the cap pool and that before the others. A trace
// over the pools chains a square given out of order into one closed wire and empties them; with
// the side after the last one missing the chain stays open.
TEST(ThinTrace, NextEdgeAndTrace) {
  const QZ_tag_t origin = Ask(QZ_BODY_ask_vertices, MinimumBodyAt({0, 0, 0}))[0];
  const QZ_tag_t far = kbt::LineEdge(5, 5, 5, 6, 5, 5), ending = kbt::LineEdge(1, 0, 0, 0, 0, 0),
                 capStart = kbt::LineEdge(0, 0, 0, 0, 1, 0), otherStart = kbt::LineEdge(0, 0, 0, 0, 0, 1);
  struct Case {
    std::vector<int> open, cap, other;
    QZ_tag_t expected;
  } cases[] = {
      {{static_cast<int>(far)}, {static_cast<int>(ending), static_cast<int>(capStart)}, {static_cast<int>(otherStart)}, capStart},
      {{static_cast<int>(far)}, {static_cast<int>(ending)}, {static_cast<int>(otherStart)}, otherStart},
      {{static_cast<int>(far), static_cast<int>(capStart)}, {}, {static_cast<int>(otherStart)}, capStart},
      {{static_cast<int>(far)}, {static_cast<int>(ending)}, {}, 0},
  };
  for (Case &c : cases) {
    std::vector<int> *const pools[3] = {&c.open, &c.cap, &c.other};
    int edge = -1;
    ASSERT_EQ(KrMNextChainEdge(origin, pools, &edge), 0);
    EXPECT_EQ(edge, static_cast<int>(c.expected));
  }

  const int a = kbt::LineEdge(0, 0, 0, 10, 0, 0), b = kbt::LineEdge(10, 0, 0, 10, 10, 0),
            c = kbt::LineEdge(10, 10, 0, 0, 10, 0), d = kbt::LineEdge(0, 10, 0, 0, 0, 0);
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole);
    std::vector<int> open = {c}, cap = {a}, other = {d};
    if (whole) other.insert(other.begin(), b);
    int wire = 0;
    bool closed = false;
    ASSERT_EQ(KrMTraceWire(&open, &cap, &other, &wire, &closed), 0);
    EXPECT_EQ(closed, whole);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), whole ? 4u : 3u);
    EXPECT_TRUE(open.empty() && cap.empty() && other.empty());
  }
}

// The top face of a box: each fin copied runs like the fin when asked, else like its curve; the
// whole loop copied is a closed wire of the four fins in order, 40 long.
TEST(ThinTrace, FinsAndLoopsCopied) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const QZ_tag_t top = kbt::FaceAt(box, 2, 10);
  const QZ_tag_t loop = Ask(QZ_FACE_ask_loops, top)[0];
  const std::vector<QZ_tag_t> fins = Ask(QZ_LOOP_ask_fins, loop);
  bool againstCurve = false;
  for (QZ_tag_t fin : fins) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense), 0);
    againstCurve = againstCurve || !sense;
    for (bool orient : {true, false}) {
      int wire = 0, edge = 0;
      ASSERT_EQ(KrMImprintFinOnWire(&wire, fin, &edge, orient), 0);
      const Point start = orient || sense ? At(FinStart(fin)) : Point{ends[0].coord[0], ends[0].coord[1], ends[0].coord[2]};
      ExpectAt(Ends(edge)[0], start);
      QZ_ENTITY_delete(1, reinterpret_cast<QZ_tag_t *>(&wire));
    }
  }
  EXPECT_TRUE(againstCurve);  // the case the orientation decides is met

  int wire = 0, count = 0;
  int *edges = nullptr;
  ASSERT_EQ(KrMLoopToWire(&wire, loop, &count, &edges), 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(TypeOf(wire), QZ_BODY_type_wire_c);
  EXPECT_FALSE(IsOpen(wire));
  double length = 0.0;
  for (int i = 0; i < count; ++i) {
    length += Length(edges[i]);
    ExpectAt(Ends(edges[i])[0], At(FinStart(fins[static_cast<size_t>(i)])));
  }
  EXPECT_NEAR(length, 40.0, 1e-9);
  QZ_MEMORY_free(edges);
}

// The loop of a 10 x 10 sheet takes a closed wire's geometry: a 6 x 6 square (as many edges), a
// triangle (one edge fewer: two merge) and a pentagon (one more: one splits). The face and loop
// keep their tags, the face its plane; its area is the wire's, it checks clean, the wire is left.
TEST(ThinTrace, LoopTakesTheWiresGeometry) {
  struct Case {
    const char *what;
    std::vector<Point> wire;
    double area;
  } cases[] = {
      {"square", {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}}, 36},
      {"triangle", {{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}}, 32},
      {"pentagon", {{-3, -3, 0}, {3, -3, 0}, {4, 1, 0}, {0, 4, 0}, {-4, 1, 0}}, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 0);
    const QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
    const QZ_tag_t loop = OnlyLoop(sheet);
    const QZ_tag_t wire = ClosedWire(c.wire);
    ASSERT_EQ(KrMReplaceLoopGeometryByWire(loop, wire), 0);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet), std::vector<QZ_tag_t>{face});
    EXPECT_EQ(OnlyLoop(sheet), loop);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, sheet).size(), c.wire.size());
    EXPECT_NEAR(kbt::Area(face), c.area, 1e-9);
    ExpectValid(sheet);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), c.wire.size());
    const QZ_tag_t made[2] = {sheet, wire};
    QZ_ENTITY_delete(2, made);
  }
}

// One face of a sheet's kept loops, on its first face's surface and side, with its thin-feature
// attributes: a 10 x 10 sheet with a round hole r 2, the outer loop kept: 100; both kept: the hole
// stays, 100 - 4 pi; facing down the same, turned down; no loop kept: 3.
TEST(ThinTrace, FaceOfTheKeptLoops) {
  struct Case {
    bool keepOuter, keepHole, down;
    double area;
  } cases[] = {{true, false, false, 100},
               {true, true, false, 100 - 4 * tw::kPi},
               {true, true, true, 100 - 4 * tw::kPi},
               {false, false, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keepOuter * 4 + c.keepHole * 2 + c.down);
    const QZ_tag_t sheet = kbt::Combine(kbt::SheetZ(10, 10, 0, 0, 0, c.down), kbt::Rod(2, 4, 0, 0, -2), QZ_boolean_subtract_c);
    const QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
    ASSERT_EQ(KrMSetThinfeatTrack(face, 77), 0);
    std::vector<QZ_tag_t> loops = Ask(QZ_FACE_ask_loops, face);
    ASSERT_EQ(loops.size(), 2u);
    if (Ask(QZ_LOOP_ask_fins, loops[0]).size() < Ask(QZ_LOOP_ask_fins, loops[1]).size()) std::swap(loops[0], loops[1]);
    QZ_tag_t a = 0;
    if (c.keepOuter) {
      ASSERT_EQ(QZ_ATTRIB_create_empty(loops[0], TW_get_keep_attribute_definition(), &a), 0);
    }
    if (c.keepHole) {
      ASSERT_EQ(QZ_ATTRIB_create_empty(loops[1], TW_get_keep_attribute_definition(), &a), 0);
    }
    int body = 0;
    const int err = KrMMakeFaceFromKeptLoops(sheet, &body);
    if (!c.keepOuter) {
      EXPECT_EQ(err, KrMThinfeatValueMissing);
      EXPECT_EQ(body, 0);
      continue;
    }
    ASSERT_EQ(err, 0);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(kbt::Area(faces[0]), c.area, 1e-6);
    EXPECT_EQ(Ask(QZ_FACE_ask_loops, faces[0]).size(), c.keepHole ? 2u : 1u);
    int track = 0;
    ASSERT_EQ(KrMGetThinfeatTrack(faces[0], &track), 0);
    EXPECT_EQ(track, 77);
    TWVector3 n{};
    ASSERT_EQ(KrMGetFaceNormalAtPoint(faces[0], &n, {4, 4, 0}), 0);
    EXPECT_NEAR(n.z, c.down ? -1.0 : 1.0, 1e-12);
    ExpectValid(body);
  }
}

// The traced sheet of a 10 x 10 sheet face (its one loop open) from two closed wires among the cap
// wires, a 6 x 6 square about its middle and a 4 x 4 far off: with more wires than open loops the
// loop takes the nearest one, whichever was traced first, and the sheet is the square: 36. With no
// closed wire to trace: 87.
TEST(ThinTrace, TracedSheetTakesTheNearestWire) {
  const std::vector<Point> nearSquare = {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}};
  const std::vector<Point> farSquare = {{48, -2, 0}, {52, -2, 0}, {52, 2, 0}, {48, 2, 0}};
  for (bool farFirst : {false, true}) {
    SCOPED_TRACE(farFirst);
    const QZ_tag_t source = kbt::SheetZ(10, 10, 0, 0, 0);
    const QZ_tag_t face = Ask(QZ_BODY_ask_faces, source)[0];
    ASSERT_EQ(KrMSetThinfeatTrack(face, 5), 0);
    TAG_LIST capWires, openWires, otherWires;
    const QZ_tag_t a = ClosedWire(farFirst ? farSquare : nearSquare), b = ClosedWire(farFirst ? nearSquare : farSquare);
    capWires.add(a);
    capWires.add(b);
    int sheet = 0;
    ASSERT_EQ(KrMBuildTraceSheet({.face = face, .capWires = &capWires, .openWires = &openWires,
                                  .otherWires = &otherWires, .sheet = &sheet}),
              0);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, sheet);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(kbt::Area(faces[0]), 36, 1e-9);
    int track = 0;
    ASSERT_EQ(KrMGetThinfeatTrack(faces[0], &track), 0);
    EXPECT_EQ(track, 5);
    EXPECT_NEAR(kbt::Area(face), 100, 1e-9);  // the face itself is left as it was
    const QZ_tag_t made[4] = {static_cast<QZ_tag_t>(sheet), source, a, b};
    QZ_ENTITY_delete(4, made);
  }
  const QZ_tag_t source = kbt::SheetZ(10, 10, 0, 0, 0);
  TAG_LIST capWires, openWires, otherWires;
  capWires.add(kbt::PolylineWire({{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}}));
  int sheet = 0;
  EXPECT_EQ(KrMBuildTraceSheet({.face = Ask(QZ_BODY_ask_faces, source)[0], .capWires = &capWires,
                                .openWires = &openWires, .otherWires = &otherWires, .sheet = &sheet}),
            KrMThinNoTrace);
  EXPECT_EQ(sheet, 0);
}

}  // namespace

}  // namespace thin_trace_test
