// Body checks: an edge running out and back inside a face is sound; broken loops are still caught.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace body_check_test {

namespace {

using kfix::Ask;
using kfix::ExpectValid;

// A face in the plane z = 0 with straight edges, as a transmit file holds it. Edge k (from 1)
// joins its two points; a wire lists its edges as +k or -k for the sense the wire runs them.
// Holes are wires the face holds reversed. A lifted edge's curve runs 1 above the plane.
struct FlatFace {
  std::vector<std::array<double, 2>> points;
  std::vector<std::array<int, 2>> edges;
  std::vector<std::vector<int>> wires;
  std::vector<bool> hole;
  std::set<int> lifted;
};

std::string Brep(const FlatFace &f) {
  const int nv = static_cast<int>(f.points.size()), ne = static_cast<int>(f.edges.size());
  const int nw = static_cast<int>(f.wires.size()), n = nv + ne + nw + 1;
  // Shapes are written vertices, edges, wires, face and referred to counting from the last.
  auto ref = [&](int position) { return std::to_string(n - position + 1); };
  char buf[256];
  std::string curves, shapes;
  for (const auto &p : f.points) {
    std::snprintf(buf, sizeof buf, "Ve\n1e-07\n%.17g %.17g 0\n0 0\n\n0101101\n*\n", p[0], p[1]);
    shapes += buf;
  }
  for (int k = 0; k < ne; ++k) {
    const auto &a = f.points[f.edges[k][0]], &b = f.points[f.edges[k][1]];
    const double dx = b[0] - a[0], dy = b[1] - a[1], length = std::hypot(dx, dy);
    std::snprintf(buf, sizeof buf, "1 %.17g %.17g %d %.17g %.17g 0\n", a[0], a[1], f.lifted.count(k + 1) ? 1 : 0,
                  dx / length, dy / length);
    curves += buf;
    std::snprintf(buf, sizeof buf, "Ed\n 1e-07 1 1 0\n1  %d 0 0 %.17g\n0\n\n0101000\n", k + 1, length);
    shapes += buf;
    shapes += "+" + ref(f.edges[k][0] + 1) + " 0 -" + ref(f.edges[k][1] + 1) + " 0 *\n";
  }
  for (const auto &w : f.wires) {
    shapes += "Wi\n\n0101100\n";
    for (int use : w) shapes += (use > 0 ? "+" : "-") + ref(nv + std::abs(use)) + " 0 ";
    shapes += "*\n";
  }
  shapes += "Fa\n0  1e-07 1 0\n\n1101000\n";
  for (int k = 0; k < nw; ++k) shapes += (f.hole[k] ? "-" : "+") + ref(nv + ne + k + 1) + " 0 ";
  shapes += "*\n";
  return "DBRep_DrawableShape\n\nCASCADE Topology V3, (c) Open Cascade\nLocations 0\nCurve2ds 0\nCurves " +
         std::to_string(ne) + "\n" + curves +
         "Polygon3D 0\nPolygonOnTriangulations 0\nSurfaces 1\n1 0 0 0 0 0 1 1 0 -0 -0 1 0 \nTriangulations 0\n\n"
         "TShapes " +
         std::to_string(n) + "\n" + shapes + "\n+1 0 \n";
}

QZ_tag_t Receive(const FlatFace &f, const char *name) {
  const std::string path = testing::TempDir() + name + ".brep";
  {
    std::ofstream out(path);
    out << Brep(f);
  }
  int n = 0;
  QZ_tag_t *parts = nullptr;
  EXPECT_EQ(QZ_PART_receive(path.c_str(), nullptr, &n, &parts), 0);
  std::remove(path.c_str());
  QZ_tag_t body = n == 1 ? parts[0] : 0;
  QZ_MEMORY_free(parts);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), 1u);
  return body;
}

// A check's faults on one entity.
template <typename Options>
std::vector<QZ_check_fault_t> Checked(QZ_error_t (*check)(QZ_tag_t, const Options *, int *, QZ_check_fault_t **),
                                      QZ_tag_t entity) {
  int n = -1;
  QZ_check_fault_t *faults = nullptr;
  EXPECT_EQ(check(entity, nullptr, &n, &faults), 0);
  std::vector<QZ_check_fault_t> out(faults, faults + std::max(n, 0));
  QZ_MEMORY_free(faults);
  return out;
}

std::vector<QZ_check_fault_t> Faults(QZ_tag_t body) { return Checked(QZ_BODY_check, body); }

// The face check on a body's only face.
std::vector<QZ_check_fault_t> FaceFaults(QZ_tag_t body) {
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body);
  if (faces.size() != 1) return {QZ_check_fault_t{}};
  return Checked(QZ_FACE_check, faces[0]);
}

std::multiset<int> StatesOf(const std::vector<QZ_check_fault_t> &faults) {
  std::multiset<int> out;
  for (const QZ_check_fault_t &f : faults) out.insert(f.state);
  return out;
}

std::multiset<int> States(QZ_tag_t body) { return StatesOf(Faults(body)); }

std::multiset<int> FaceStates(QZ_tag_t body) { return StatesOf(FaceFaults(body)); }

bool HasState(QZ_tag_t body, int state) { return States(body).count(state) > 0; }

// A 10 by 10 square (edges 1-4, points 0-3) round a 2 by 2 square hole (edges 5-8, points
// 4-7); spurs into the material: edge 9 from the hole's corner (4, 4) to (2, 2), edge 10 from the
// square's corner (0, 0) to (1, 8), edge 11 on from (2, 2) to (1, 8).
FlatFace Squares() {
  FlatFace f;
  f.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 4}, {6, 4}, {6, 6}, {4, 6}, {2, 2}, {1, 8}};
  f.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {4, 8}, {0, 9}, {8, 9}};
  return f;
}

TEST(BodyCheckTest, SpurInAHolePasses) {
  FlatFace plain = Squares();
  plain.wires = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  plain.hole = {false, true};
  const QZ_tag_t sound = Receive(plain, "check_hole");
  ExpectValid(sound);

  FlatFace spur = plain;
  spur.wires[1] = {5, 6, 7, 8, 9, -9};
  const QZ_tag_t body = Receive(spur, "check_hole_spur");
  ASSERT_NE(body, 0);
  ExpectValid(body);
  // The spur is part of the face: its edge and end are there, in the hole's loop twice.
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, body).size(), 9u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), 9u);
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, body)[0];
  size_t fins = 0;
  for (QZ_tag_t loop : Ask(QZ_FACE_ask_loops, face)) fins += Ask(QZ_LOOP_ask_fins, loop).size();
  EXPECT_EQ(fins, 10u);

  // A spur off the outer loop; a chain of spurs; a loop of nothing but a spur.
  FlatFace outer = Squares();
  outer.wires = {{10, -10, 1, 2, 3, 4}, {5, 6, 7, 8}};
  outer.hole = {false, true};
  ExpectValid(Receive(outer, "check_outer_spur"));
  FlatFace chain = Squares();
  chain.wires = {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 11, -11, -9}};
  chain.hole = {false, true};
  ExpectValid(Receive(chain, "check_spur_chain"));
  FlatFace alone = Squares();
  alone.wires = {{1, 2, 3, 4}, {11, -11}};
  alone.hole = {false, false};
  ExpectValid(Receive(alone, "check_spur_alone"));
  QZ_tag_t bodies[] = {sound, body};
  QZ_ENTITY_delete(2, bodies);
}

TEST(BodyCheckTest, FaceCheckPassesASpur) {
  FlatFace hole = Squares();
  hole.wires = {{1, 2, 3, 4}, {5, 6, 7, 8, 9, -9}};
  hole.hole = {false, true};
  const QZ_tag_t body = Receive(hole, "face_check_hole_spur");
  EXPECT_TRUE(FaceFaults(body).empty());
  FlatFace outer = Squares();
  outer.wires = {{10, -10, 1, 2, 3, 4}, {5, 6, 7, 8}};
  outer.hole = {false, true};
  const QZ_tag_t outer_spur = Receive(outer, "face_check_outer_spur");
  EXPECT_TRUE(FaceFaults(outer_spur).empty());
  FlatFace chain = Squares();
  chain.wires = {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 11, -11, -9}};
  chain.hole = {false, true};
  EXPECT_TRUE(FaceFaults(Receive(chain, "face_check_spur_chain")).empty());
  FlatFace alone = Squares();
  alone.wires = {{1, 2, 3, 4}, {11, -11}};
  alone.hole = {false, false};
  EXPECT_TRUE(FaceFaults(Receive(alone, "face_check_spur_alone")).empty());
  QZ_tag_t bodies[] = {body, outer_spur};
  QZ_ENTITY_delete(2, bodies);
}

// The tag of the body's edge lying wholly at height z.
QZ_tag_t EdgeAt(QZ_tag_t body, double z) {
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body))
    if (std::fabs(ktest::Box(e).coord[2] - z) < 1e-6 && std::fabs(ktest::Box(e).coord[5] - z) < 1e-6) return e;
  return 0;
}

// A bad edge of a face with a spur, the spur's own or another, is named as the body's edge.
TEST(BodyCheckTest, FaceCheckNamesABadEdgeBesideASpur) {
  for (int bad : {5, 9}) {
    FlatFace f = Squares();
    f.wires = {{1, 2, 3, 4}, {5, 6, 7, 8, 9, -9}};
    f.hole = {false, true};
    f.lifted = {bad};
    const QZ_tag_t body = Receive(f, "face_check_bad_edge");
    const QZ_tag_t edge = EdgeAt(body, 1);
    ASSERT_NE(edge, 0);
    std::multiset<int> states;
    bool named = false;
    for (const QZ_check_fault_t &x : FaceFaults(body)) {
      states.insert(x.state);
      named = named || (x.state == QZ_check_state_bad_edge_c && x.entity_1 == edge);
    }
    EXPECT_TRUE(named) << "edge " << bad;
    // The spur adds no loop fault to what the bad edge brings.
    f.wires[1] = {5, 6, 7, 8};
    const QZ_tag_t plain = Receive(f, "face_check_bad_edge_plain");
    EXPECT_EQ(states.count(QZ_FACE_state_bad_loops_c), FaceStates(plain).count(QZ_FACE_state_bad_loops_c))
        << "edge " << bad;
    QZ_tag_t bodies[] = {body, plain};
    QZ_ENTITY_delete(2, bodies);
  }
}

TEST(BodyCheckTest, GapInALoopIsStillAFault) {
  FlatFace gap = Squares();
  gap.wires = {{1, 2, 3}};
  gap.hole = {false};
  const QZ_tag_t open = Receive(gap, "check_gap");
  EXPECT_TRUE(HasState(open, QZ_check_state_bad_loop_c));

  // A spur in the same loop excuses nothing else.
  gap.wires = {{10, -10, 1, 2, 3}};
  const QZ_tag_t spur = Receive(gap, "check_gap_spur");
  EXPECT_TRUE(HasState(spur, QZ_check_state_bad_loop_c));
  EXPECT_EQ(States(spur), States(open));
  // The face is named as well as the body.
  const QZ_tag_t face = Ask(QZ_BODY_ask_faces, spur)[0];
  bool named = false;
  for (const QZ_check_fault_t &f : Faults(spur)) named = named || f.entity_1 == face;
  EXPECT_TRUE(named);
  // The face check agrees.
  EXPECT_EQ(FaceStates(open).count(QZ_FACE_state_bad_loops_c), 1u);
  EXPECT_EQ(FaceStates(spur), FaceStates(open));
}

TEST(BodyCheckTest, HoleRunTheWrongWayIsStillAFault) {
  FlatFace wrong = Squares();
  wrong.wires = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  wrong.hole = {false, false};
  const QZ_tag_t plain = Receive(wrong, "check_wrong_hole");
  EXPECT_TRUE(HasState(plain, QZ_check_state_bad_orient_c));

  wrong.wires[1] = {5, 6, 7, 8, 9, -9};
  const QZ_tag_t spur = Receive(wrong, "check_wrong_hole_spur");
  EXPECT_TRUE(HasState(spur, QZ_check_state_bad_orient_c));
  EXPECT_EQ(States(spur), States(plain));
  EXPECT_EQ(FaceStates(plain).count(QZ_check_state_bad_orient_c), 1u);
  EXPECT_EQ(FaceStates(spur), FaceStates(plain));
}

TEST(BodyCheckTest, EdgeTwiceTheSameWayIsNoSpur) {
  FlatFace twice = Squares();
  twice.wires = {{1, 2, 3, 4, 10, 10}};
  twice.hole = {false};
  EXPECT_FALSE(Faults(Receive(twice, "check_twice")).empty());
}

// A 10 by 10 square (edges 1-4 from the corner (0, 0)) with five 1 by 1 square holes near its
// top (edges 5-24, four to a hole), for booleans that clip its corner at (10, 0).
FlatFace HoledSquare() {
  FlatFace f;
  f.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  f.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  f.wires = {{1, 2, 3, 4}};
  f.hole = {false};
  for (int k = 0; k < 5; ++k) {
    const double x = 1 + 1.5 * k, y = 7;
    const int p = static_cast<int>(f.points.size()), e = static_cast<int>(f.edges.size());
    f.points.insert(f.points.end(), {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}});
    f.edges.insert(f.edges.end(), {{p, p + 1}, {p + 1, p + 2}, {p + 2, p + 3}, {p + 3, p}});
    f.wires.push_back({e + 1, e + 2, e + 3, e + 4});
    f.hole.push_back(true);
  }
  return f;
}

// Cuts a 2 by 2 corner off the sheet at (10, 0) with a block through it; the boolean's status.
int ClipCorner(QZ_tag_t sheet) {
  QZ_tag_t tool = kbt::Block(4, 4, 2, 10, 0, -1);
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_subtract_c;
  EXPECT_EQ(o.check_fa, QZ_boolean_check_fa_yes_c);
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(sheet, 1, &tool, &o, nullptr, &r), 0);
  const int status = r.result;
  QZ_boolean_r_f(&r);
  if (kfix::Alive(tool)) QZ_ENTITY_delete(1, &tool);
  return status;
}

// The check after a boolean judges what the boolean rebuilt: a fault on the loop it cut is
// refused with the body as it was; a fault on a hole it passed by unchanged is not its doing, and
// the body check still finds it afterwards.
TEST(BodyCheckTest, BooleanJudgesTheLoopsItRebuilt) {
  const QZ_tag_t sound = Receive(HoledSquare(), "check_clip_sound");
  EXPECT_EQ(ClipCorner(sound), QZ_boolean_result_success_c);
  ASSERT_EQ(Ask(QZ_BODY_ask_faces, sound).size(), 1u);
  EXPECT_NEAR(kbt::Area(Ask(QZ_BODY_ask_faces, sound)[0]), 100 - 5 - 4, 1e-9);
  EXPECT_TRUE(Faults(sound).empty());

  FlatFace bad_outer = HoledSquare();
  bad_outer.lifted = {4};  // the left side, which the boolean rebuilds with the rest of the outer loop
  const QZ_tag_t outer = Receive(bad_outer, "check_clip_outer");
  const QZ_tag_t outer_face = Ask(QZ_BODY_ask_faces, outer)[0];
  EXPECT_EQ(ClipCorner(outer), QZ_boolean_result_failed_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, outer), std::vector<QZ_tag_t>{outer_face});
  EXPECT_NEAR(kbt::Area(outer_face), 100 - 5, 1e-6);

  FlatFace bad_hole = HoledSquare();
  bad_hole.lifted = {9};  // a side of the first hole, far from the corner
  const QZ_tag_t hole = Receive(bad_hole, "check_clip_hole");
  EXPECT_EQ(ClipCorner(hole), QZ_boolean_result_success_c);
  EXPECT_TRUE(HasState(hole, QZ_check_state_bad_edge_c));
}

// A loop grown edge by edge inside a box's top, all spurs until it closes, is sound at each step.
TEST(BodyCheckTest, LoopGrownInsideAFaceKeepsTheBodySound) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  QZ_tag_t top = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box))
    if (std::fabs(ktest::Box(f).coord[2] - 30) < 1e-9 && std::fabs(ktest::Box(f).coord[5] - 30) < 1e-9) top = f;
  ASSERT_NE(top, 0);
  QZ_tag_t loop = 0, fin = 0;
  ASSERT_EQ(QZ_FACE_euler_make_loop(top, &loop), 0);
  for (int k = 0; k < 3; ++k) {
    QZ_tag_t edge = 0;
    ASSERT_EQ(QZ_LOOP_euler_make_edge(loop, fin, &edge, &fin), 0);
    ExpectValid(box);
  }
  EXPECT_EQ(Ask(QZ_LOOP_ask_fins, loop).size(), 6u);
  QZ_ENTITY_delete(1, &box);
}

// An armed fault makes one check of a sound body answer that fault, naming the body; the next
// check runs the analyser again. A dead tag still fails and leaves the fault armed.
TEST(BodyCheckTest, ArmedFaultIsReportedOnce) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_check:fault", QZ_check_state_other_c), 0);
  int n = 0;
  QZ_check_fault_t *faults = nullptr;
  EXPECT_EQ(QZ_BODY_check(box + 100000, nullptr, &n, &faults), QZ_ERROR_not_an_entity);
  ASSERT_EQ(QZ_BODY_check(box, nullptr, &n, &faults), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(faults[0].state, QZ_check_state_other_c);
  EXPECT_EQ(faults[0].entity_1, box);
  QZ_MEMORY_free(faults);
  faults = nullptr;
  ASSERT_EQ(QZ_BODY_check(box, nullptr, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  QZ_MEMORY_free(faults);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-9);
  QZ_ENTITY_delete(1, &box);
}

// Sound solids are passed without the whole-body analyser when their faces are shown sound in
// closed form; every other solid is analysed whole. Either way the faults are the analyser's.
TEST(BodyCheckTest, FaultsAreTheSameWithTheGeneralPathsForced) {
  struct Row {
    const char *name;
    QZ_tag_t body;
    bool sound;
  };
  const std::vector<Row> rows = {
      {"box", kfix::MakeBox(10, 20, 30), true},
      {"plate with a hole", kfix::MakePlateWithHole(), true},
      {"cylinder", kfix::MakeCylinder(), true},
      {"plate with a grid of holes", kfix::MakePlateWithHoleGrid(3), true},
      {"a face turned", kfix::ReceiveBody(KERNEL_TEST_DATA "/turned_face_box.brep"), false},
      {"open at the top", kfix::ReceiveBody(KERNEL_TEST_DATA "/open_box.brep"), false},
      {"faces all internal", kfix::ReceiveBody(KERNEL_TEST_DATA "/internal_box.brep"), false},
      {"inside out", kfix::ReceiveBody(KERNEL_TEST_DATA "/inside_out_box.brep"), true},
  };
  auto listed = [](QZ_tag_t body) {
    std::vector<std::array<double, 5>> out;
    for (const QZ_check_fault_t &f : Faults(body))
      out.push_back({double(f.state), double(f.entity_1), f.point.coord[0], f.point.coord[1], f.point.coord[2]});
    return out;
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(r.body, 0);
    const auto direct = listed(r.body);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_true), 0);
    const auto general = listed(r.body);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_false), 0);
    EXPECT_EQ(direct, general);
    EXPECT_EQ(direct.empty(), r.sound);
  }
  for (const Row &r : rows) {
    QZ_tag_t gone = r.body;
    QZ_ENTITY_delete(1, &gone);
  }
}

}  // namespace

}  // namespace body_check_test
