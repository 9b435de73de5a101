// Body booleans: volumes, face counts, tags and attributes through unite and subtract, merging
// of imprinted faces with the no-merge marker, fenced sheet cuts, and the result statuses.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kernel_fixtures.h"

namespace boolean_test {

namespace {

using namespace kbt;
using kfix::Alive;
using kfix::Ask;
using kfix::ExpectValid;
using kfix::Volume;

QZ_BODY_boolean_o_t Options(int function) {
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = function;
  return o;
}

struct BoolRun {
  QZ_error_t code;
  QZ_boolean_r_t r{};
  QZ_TOPOL_track_r_t t{};
  std::vector<QZ_tag_t> Bodies() const { return std::vector<QZ_tag_t>(r.bodies, r.bodies + r.n_bodies); }
  ~BoolRun() {
    QZ_boolean_r_f(&r);
    QZ_TOPOL_track_r_f(&t);
  }
};

void Boolean(BoolRun *run, QZ_tag_t target, std::vector<QZ_tag_t> tools, const QZ_BODY_boolean_o_t &o) {
  run->code = QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &o, &run->t, &run->r);
}

// A 20 x 20 x 10 block on the origin with a tool block; the table measures the result.
struct BoxCase {
  const char *name;
  int function;
  double tx, ty, tz, cx, cy, cz;  // tool size and base centre
  double volume;
  size_t faces;
  size_t top_pieces;  // faces at z == 10 afterwards
};

TEST(KernelBoolean, TwoBoxesUniteAndSubtract) {
  const BoxCase cases[] = {
      {"unite a block standing on the top", QZ_boolean_unite_c, 10, 10, 10, 0, 0, 5, 4000 + 500, 11, 1},
      {"subtract a pocket from the top", QZ_boolean_subtract_c, 10, 10, 10, 0, 0, 5, 4000 - 500, 11, 1},
      {"subtract a slot across the top", QZ_boolean_subtract_c, 4, 40, 10, 0, 0, 5, 4000 - 400, 10, 2},
      {"intersect with an overlapping block", QZ_boolean_intersect_c, 10, 10, 10, 0, 0, 5, 500, 6, 1},
  };
  QZ_tag_t mark = Def("test/kb_mark");
  for (const BoxCase &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t target = Block(20, 20, 10, 0, 0, 0);
    QZ_tag_t tool = Block(c.tx, c.ty, c.tz, c.cx, c.cy, c.cz);
    QZ_tag_t bottom = FaceAt(target, 2, 0), top = FaceAt(target, 2, 10), side = FaceAt(target, 0, 10);
    Put(top, mark, 7);
    Put(side, mark, 8);
    QZ_BODY_boolean_o_t o = Options(c.function);
    o.tracking = QZ_LOGICAL_true;
    BoolRun run;
    Boolean(&run, target, {tool}, o);
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.r.result, QZ_boolean_result_success_c);
    ASSERT_EQ(run.Bodies(), std::vector<QZ_tag_t>{target});
    EXPECT_FALSE(Alive(tool));
    ExpectValid(target);
    EXPECT_NEAR(Volume(target), c.volume, 1e-6);
    auto faces = Ask(QZ_BODY_ask_faces, target);
    EXPECT_EQ(faces.size(), c.faces);
    if (c.function != QZ_boolean_intersect_c) {
      // Faces away from the tool keep their tags and attributes.
      EXPECT_TRUE(Contains(faces, bottom));
      EXPECT_TRUE(Contains(faces, side));
      EXPECT_EQ(Values(side, mark), std::vector<int>{8});
      // The top keeps its tag on one piece; every piece carries its attribute.
      auto tops = FacesAt(target, 2, 10);
      EXPECT_EQ(tops.size(), c.top_pieces);
      EXPECT_TRUE(Contains(tops, top));
      for (QZ_tag_t f : tops) EXPECT_EQ(Values(f, mark), std::vector<int>{7});
    }
    if (c.top_pieces == 2) {
      // Tracking lists the split of the top into its two pieces.
      bool split = false;
      for (int i = 0; i < run.t.n_track_records; ++i) {
        const QZ_TOPOL_track_record_t &r = run.t.track_records[i];
        if (r.track == QZ_TOPOL_track_split_c && r.n_original_topols == 1 && r.original_topols[0] == top) {
          split = r.n_product_topols == 2 && r.original_classes[0] == QZ_CLASS_face;
        }
      }
      EXPECT_TRUE(split);
    }
    QZ_ENTITY_delete(1, &target);
  }
}

// A plate 20 x 20 x 2 and a 10 x 20 x 2 flange plate beside it along x: their tops, bottoms and long sides are
// coplanar.
TEST(KernelBoolean, CoplanarPlatesMergeUnlessTheEdgeSaysNo) {
  struct Case {
    const char *name;
    bool merge, no_merge_edge;
    size_t faces;
    size_t tops;
  } cases[] = {
      {"imprinted faces kept apart", false, false, 10, 2},
      {"imprinted faces merged", true, false, 6, 1},
      {"merged except across the marked edge", true, true, 7, 2},
  };
  QZ_tag_t mark = Def("test/kb_mark");
  QZ_tag_t no_merge = 0;
  ASSERT_EQ(QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &no_merge), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t plate = Block(20, 20, 2, 0, 0, 0), flange = Block(10, 20, 2, 15, 0, 0);
    QZ_tag_t top = FaceAt(plate, 2, 2), flange_top = FaceAt(flange, 2, 2);
    Put(top, mark, 1);
    Put(flange_top, mark, 2);
    if (c.no_merge_edge) {
      int n = 0;
      QZ_tag_t *common = nullptr;
      ASSERT_EQ(QZ_FACE_find_edges_common(top, FaceAt(plate, 0, 10), &n, &common), 0);
      ASSERT_EQ(n, 1);
      QZ_tag_t a = 0;
      ASSERT_EQ(QZ_ATTRIB_create_empty(common[0], no_merge, &a), 0);
      QZ_MEMORY_free(common);
    }
    QZ_BODY_boolean_o_t o = Options(QZ_boolean_unite_c);
    o.merge_imprinted = c.merge;
    BoolRun run;
    Boolean(&run, plate, {flange}, o);
    ASSERT_EQ(run.code, 0);
    ExpectValid(plate);
    EXPECT_NEAR(Volume(plate), 1200, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), c.faces);
    auto tops = FacesAt(plate, 2, 2);
    ASSERT_EQ(tops.size(), c.tops);
    EXPECT_TRUE(Contains(tops, top));
    if (c.tops == 1) EXPECT_EQ(Values(top, mark), (std::vector<int>{1, 2}));  // the survivor carries both
    else EXPECT_EQ(Values(top, mark), std::vector<int>{1});
    QZ_ENTITY_delete(1, &plate);
  }
}

TEST(KernelBoolean, SheetToolKeepsTheFencedSide) {
  struct Case {
    const char *name;
    int fence;
    bool down;  // sheet normal along -z
    std::vector<double> volumes;
  } cases[] = {
      {"front keeps the pieces over the sheet", QZ_boolean_fence_front_c, false, {1200}},
      {"back keeps the pieces under the sheet", QZ_boolean_fence_back_c, false, {800}},
      {"front follows the sheet normal", QZ_boolean_fence_front_c, true, {800}},
      {"no fence keeps every piece", QZ_boolean_fence_none_c, false, {800, 1200}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t box = Block(10, 20, 10, 0, 0, 0);  // z 0..10, cut at z = 4
    QZ_tag_t sheet = SheetZ(40, 40, 0, 0, 4, c.down);
    QZ_tag_t bottom = FaceAt(box, 2, 0);
    QZ_BODY_boolean_o_t o = Options(QZ_boolean_subtract_c);
    o.fence = c.fence;
    o.allow_disjoint = QZ_LOGICAL_true;
    BoolRun run;
    Boolean(&run, box, {sheet}, o);
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.Bodies().size(), c.volumes.size());
    EXPECT_EQ(run.Bodies()[0], box);
    EXPECT_FALSE(Alive(sheet));
    std::vector<double> vols;
    for (QZ_tag_t b : run.Bodies()) {
      ExpectValid(b);
      vols.push_back(Volume(b));
    }
    std::sort(vols.begin(), vols.end());
    for (size_t i = 0; i < vols.size(); ++i) EXPECT_NEAR(vols[i], c.volumes[i], 1e-6);
    // The bottom face stays with whichever body holds the lower piece.
    EXPECT_EQ(Alive(bottom), c.volumes[0] == 800);
    for (QZ_tag_t b : run.Bodies()) QZ_ENTITY_delete(1, &b);
  }
}

// A slicing sheet through the plate's thickness: every face it cuts into the plate carries what the
// sheet's face carried, as far as the definition copies on split.
TEST(KernelBoolean, SheetToolFacesHandTheirAttributesToTheCutFaces) {
  auto def = [](const char *name, int split) {
    QZ_tag_t d = 0;
    QZ_ATTDEF_find(name, &d);
    if (d) return d;
    const int field = QZ_ATTRIB_field_integer_c;
    QZ_ATTDEF_sf_t sf{};
    sf.name = name;
    sf.attdef_class = QZ_ATTDEF_class_01_c;
    sf.n_fields = 1;
    sf.field_types = &field;
    sf.split = split;
    EXPECT_EQ(QZ_ATTDEF_create(&sf, &d), 0);
    return d;
  };
  const QZ_tag_t copied = def("test/kb_slice_index", QZ_ATTDEF_split_copy_c);
  const QZ_tag_t dropped = def("test/kb_slice_dropped", QZ_ATTDEF_split_delete_c);
  for (bool fenced : {false, true}) {
    SCOPED_TRACE(fenced ? "fenced" : "every piece");
    const QZ_tag_t plate = Block(200, 150, 2, 100, 75, 0);  // x 0..200, y 0..150, z 0..2
    // Upright in x = 120, exactly as high as the plate and wider than it.
    QZ_tag_t slice = 0;
    QZ_AXIS2_sf_t at{{{120, 75, 1}}, {{1, 0, 0}}, {{0, 1, 0}}};
    ASSERT_EQ(QZ_BODY_create_sheet_rectangle(160, 2, &at, &slice), 0);
    const QZ_tag_t face = Ask(QZ_BODY_ask_faces, slice)[0];
    Put(face, copied, -3);
    Put(face, dropped, 7);
    QZ_BODY_boolean_o_t o = Options(QZ_boolean_subtract_c);
    o.fence = fenced ? QZ_boolean_fence_back_c : QZ_boolean_fence_none_c;
    o.allow_disjoint = QZ_LOGICAL_true;
    BoolRun run;
    Boolean(&run, plate, {slice}, o);
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.r.result, QZ_boolean_result_success_c);
    ASSERT_EQ(run.Bodies().size(), fenced ? 1u : 2u);
    std::vector<QZ_tag_t> cut;
    for (QZ_tag_t b : run.Bodies())
      for (QZ_tag_t f : FacesAt(b, 0, 120)) cut.push_back(f);
    ASSERT_EQ(cut.size(), run.Bodies().size());
    for (QZ_tag_t f : cut) {
      EXPECT_NEAR(kbt::Area(f), 300, 1e-6);
      EXPECT_EQ(Values(f, copied), std::vector<int>{-3});
      // Split two ways the sheet's face drops what its definition drops on split; cut into one
      // piece only, the face is the sheet's own and keeps everything.
      EXPECT_EQ(Values(f, dropped), fenced ? std::vector<int>{7} : std::vector<int>{});
    }
    // The plate's own faces carry nothing of the sheet's.
    for (QZ_tag_t b : run.Bodies())
      for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, b))
        if (!kbt::Contains(cut, f)) {
          EXPECT_TRUE(Values(f, copied).empty());
        }
    for (QZ_tag_t b : run.Bodies()) QZ_ENTITY_delete(1, &b);
  }
}

TEST(KernelBoolean, ResultStatusesAndRefusals) {
  // A subtraction that misses: no clash, the tool is consumed, the target keeps every tag.
  {
    QZ_tag_t box = Block(10, 10, 10, 0, 0, 0), far = Block(2, 2, 2, 50, 0, 0);
    auto faces = Ask(QZ_BODY_ask_faces, box);
    BoolRun run;
    Boolean(&run, box, {far}, Options(QZ_boolean_subtract_c));
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.r.result, QZ_boolean_result_no_clash_c);
    EXPECT_FALSE(Alive(far));
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
    // The older boolean reports the same case as 5072 and keeps the change.
    QZ_tag_t far2 = Block(2, 2, 2, 50, 0, 0);
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    QZ_BODY_boolean_o_t o = Options(QZ_boolean_subtract_c);
    EXPECT_EQ(QZ_BODY_boolean(box, 1, &far2, &o, &n, &bodies), QZ_ERROR_no_change);
    EXPECT_FALSE(Alive(far2));
    QZ_MEMORY_free(bodies);
    QZ_ENTITY_delete(1, &box);
  }
  // An intersection of disjoint blocks leaves nothing: both are deleted.
  {
    QZ_tag_t a = Block(10, 10, 10, 0, 0, 0), b = Block(2, 2, 2, 50, 0, 0);
    QZ_BODY_boolean_o_t o = Options(QZ_boolean_intersect_c);
    o.empty_result = QZ_boolean_empty_result_report_c;
    BoolRun run;
    Boolean(&run, a, {b}, o);
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.r.result, QZ_boolean_result_no_result_c);
    EXPECT_EQ(run.r.n_bodies, 0);
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(Alive(b));
  }
  // Refusals change nothing.
  QZ_tag_t box = Block(10, 10, 10, 0, 0, 0);
  auto faces = Ask(QZ_BODY_ask_faces, box);
  {
    SCOPED_TRACE("a failed result");
    QZ_tag_t tool = Block(4, 4, 4, 0, 0, 8);
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
    BoolRun run;
    Boolean(&run, box, {tool}, Options(QZ_boolean_unite_c));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.r.result, QZ_boolean_result_failed_c);
    ASSERT_EQ(run.r.n_problems, 1);
    EXPECT_EQ(run.r.problems[0], QZ_boolean_problem_modeller_c);
    EXPECT_TRUE(Alive(tool));
    QZ_ENTITY_delete(1, &tool);
  }
  {
    SCOPED_TRACE("a fenced sheet that does not cut through");
    QZ_tag_t small = SheetZ(4, 4, 0, 0, 5);
    QZ_BODY_boolean_o_t o = Options(QZ_boolean_subtract_c);
    o.fence = QZ_boolean_fence_front_c;
    BoolRun run;
    Boolean(&run, box, {small}, o);
    EXPECT_EQ(run.code, QZ_ERROR_sheet_not_through);
    EXPECT_TRUE(Alive(small));
    QZ_ENTITY_delete(1, &small);
  }
  {
    SCOPED_TRACE("a wire tool");
    QZ_tag_t line = 0, wire = 0;
    QZ_LINE_sf_t l{{{{0, 0, 0}}, {{1, 0, 0}}}};
    ASSERT_EQ(QZ_LINE_create(&l, &line), 0);
    QZ_INTERVAL_t iv{{0, 5}};
    ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &iv, &wire), 0);
    BoolRun run;
    Boolean(&run, box, {wire}, Options(QZ_boolean_unite_c));
    EXPECT_EQ(run.code, QZ_ERROR_bad_boolean_tool);
    QZ_ENTITY_delete(1, &wire);
  }
  {
    SCOPED_TRACE("a tool in another partition");
    QZ_tag_t here = 0, other = 0, tool = 0;
    ASSERT_EQ(QZ_SESSION_ask_curr_partition(&here), 0);
    ASSERT_EQ(QZ_PARTITION_create_empty(&other), 0);
    ASSERT_EQ(QZ_PARTITION_set_current(other), 0);
    tool = Block(4, 4, 4, 0, 0, 8);
    ASSERT_EQ(QZ_PARTITION_set_current(here), 0);
    BoolRun run;
    Boolean(&run, box, {tool}, Options(QZ_boolean_unite_c));
    EXPECT_EQ(run.code, QZ_ERROR_different_partitions);
    QZ_ENTITY_delete(1, &tool);
  }
  {
    SCOPED_TRACE("the fault hook, a dead tool and the target as its own tool");
    QZ_tag_t tool = Block(4, 4, 4, 0, 0, 8);
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2", QZ_ERROR_modelling_failure), 0);
    BoolRun a, b, c;
    Boolean(&a, box, {tool}, Options(QZ_boolean_unite_c));
    EXPECT_EQ(a.code, QZ_ERROR_modelling_failure);
    EXPECT_TRUE(Alive(tool));
    Boolean(&b, box, {box}, Options(QZ_boolean_unite_c));
    EXPECT_EQ(b.code, QZ_ERROR_bad_argument);
    QZ_ENTITY_delete(1, &tool);
    Boolean(&c, box, {tool}, Options(QZ_boolean_unite_c));
    EXPECT_EQ(c.code, QZ_ERROR_not_an_entity);
  }
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
  ExpectValid(box);
  QZ_ENTITY_delete(1, &box);
}

TEST(KernelBoolean, UniteBodiesKeepsDisjointPiecesApart) {
  QZ_tag_t a = Block(10, 10, 10, 0, 0, 0), b = Block(10, 10, 10, 5, 0, 5), far = Block(2, 2, 2, 50, 0, 0);
  QZ_tag_t tools[] = {b, far};
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_unite_bodies(a, 2, tools, &n, &bodies), 0);
  auto out = kfix::Take(n, bodies);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], a);
  EXPECT_NEAR(Volume(a), 1000 + 1000 - 250, 1e-6);
  EXPECT_NEAR(Volume(out[1]), 8, 1e-9);
  for (QZ_tag_t t : out) {
    ExpectValid(t);
    QZ_ENTITY_delete(1, &t);
  }
}

TEST(KernelBoolean, IntersectBodiesKeepsTheCommonPart) {
  const double pi = std::acos(-1.0);
  // A strip cut by an overlapping strip of the plane, then by one that misses it.
  QZ_tag_t strip = SheetZ(10, 4, 5, 2, 0), tool = SheetZ(10, 3, 10, 0.5, 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_intersect_bodies(strip, 1, &tool, &n, &bodies), 0);
  EXPECT_EQ(kfix::Take(n, bodies), std::vector<QZ_tag_t>{strip});
  EXPECT_FALSE(Alive(tool));
  EXPECT_NEAR(kbt::Area(strip), 10, 1e-9);
  ExpectValid(strip);
  QZ_tag_t far = SheetZ(10, 10, 25, 25, 0);
  ASSERT_EQ(QZ_BODY_intersect_bodies(strip, 1, &far, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Alive(strip));
  EXPECT_FALSE(Alive(far));
  // Two pieces of one cylinder: a quarter turn of radius 4 along 10 and the same over half the length.
  QZ_CYL_sf_t csf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 4};
  QZ_tag_t cyl = 0;
  ASSERT_EQ(QZ_CYL_create(&csf, &cyl), 0);
  QZ_tag_t quarter = 0, half = 0;
  const QZ_UVBOX_t whole{{0, 0, pi / 2, 10}}, part{{0, 0, pi / 2, 5}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(cyl, &whole, &quarter), 0);
  ASSERT_EQ(QZ_SURF_make_sheet_body(cyl, &part, &half), 0);
  ASSERT_EQ(QZ_BODY_intersect_bodies(quarter, 1, &half, &n, nullptr), 0);
  EXPECT_EQ(n, 1);
  EXPECT_NEAR(kbt::Area(quarter), 10 * pi, 1e-6);
  // Solids: the common block; refusals change nothing.
  QZ_tag_t a = Block(10, 10, 10, 0, 0, 0), b = Block(10, 10, 10, 5, 0, 5);
  ASSERT_EQ(QZ_BODY_intersect_bodies(a, 1, &b, &n, nullptr), 0);
  EXPECT_NEAR(Volume(a), 250, 1e-6);
  EXPECT_EQ(QZ_BODY_intersect_bodies(a, 1, &a, &n, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t dead = 999;
  EXPECT_EQ(QZ_BODY_intersect_bodies(a, 1, &dead, &n, nullptr), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_BODY_intersect_bodies(a, 0, &dead, &n, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(QZ_BODY_intersect_bodies(a, 1, &wire, &n, nullptr), QZ_ERROR_bad_boolean_tool);
  EXPECT_NEAR(Volume(a), 250, 1e-6);
  QZ_tag_t all[] = {a, quarter, wire};
  QZ_ENTITY_delete(3, all);
}

TEST(KernelBoolean, FaceBooleanUnitesAlongTouchingFaces) {
  QZ_tag_t plate = Block(20, 20, 2, 0, 0, 0), flange = Block(10, 20, 2, 15, 0, 0);
  QZ_tag_t plate_end = FaceAt(plate, 0, 10), flange_end = FaceAt(flange, 0, 10);
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(plate, &copy), 0);
  struct Case {
    QZ_tag_t a, b;
    int result;
  } cases[] = {{plate_end, flange_end, QZ_FACE_coi_opposed_c},
               {FaceAt(plate, 2, 2), FaceAt(copy, 2, 2), QZ_FACE_coi_same_c},
               {FaceAt(plate, 2, 2), FaceAt(flange, 2, 2), QZ_FACE_coi_no_c}};
  for (const Case &c : cases) {
    int result = 0;
    ASSERT_EQ(QZ_FACE_is_coincident(c.a, c.b, 1e-8, nullptr, &result), 0);
    EXPECT_EQ(result, c.result);
  }
  QZ_ENTITY_delete(1, &copy);

  QZ_FACE_boolean_o_t o{};
  o.o_t_version = 16;
  o.function = QZ_boolean_unite_c;
  o.fence = QZ_boolean_fence_none_c;
  o.merge_imprinted = QZ_LOGICAL_true;
  o.default_tol = 1e-5;
  // The flange is one region, next to its own end face: excluding it leaves nothing.
  QZ_boolean_select_region_t region{1, QZ_boolean_exclude_c, 1, &flange_end, nullptr, 0, nullptr};
  o.select_region = &region;
  BoolRun refused;
  EXPECT_EQ(QZ_FACE_boolean_2(1, &plate_end, 1, &flange_end, &o, &refused.t, &refused.r),
            QZ_ERROR_no_region_selected);
  EXPECT_TRUE(Alive(flange));
  o.select_region = nullptr;
  BoolRun run;
  ASSERT_EQ(QZ_FACE_boolean_2(1, &plate_end, 1, &flange_end, &o, &run.t, &run.r), 0);
  EXPECT_EQ(run.r.result, QZ_boolean_result_success_c);
  EXPECT_EQ(run.Bodies(), std::vector<QZ_tag_t>{plate});
  EXPECT_FALSE(Alive(flange));
  EXPECT_NEAR(Volume(plate), 1200, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 6u);
  ExpectValid(plate);
  QZ_ENTITY_delete(1, &plate);
}

TEST(KernelBoolean, ClashKinds) {
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  struct Case {
    const char *name;
    QZ_tag_t other;
    bool touch;
    int kind;  // 0: no clash reported
  } cases[] = {
      {"inside", Block(2, 2, 2, 0, 0, 4), false, QZ_clash_b_in_a_c},
      {"overlapping", Block(4, 4, 4, 0, 0, 8), false, QZ_clash_interfere_c},
      {"abutting", Block(4, 4, 4, 12, 0, 0), true, QZ_clash_abut_c},
      {"abutting, touches not asked for", Block(4, 4, 4, 12, 0, 0), false, 0},
      {"touching along an edge", Block(4, 4, 4, 12, 0, 10), true, QZ_clash_touch_c},
      {"apart", Block(4, 4, 4, 50, 0, 0), true, 0},
      // Within the clash distance of 1e-6 the pair still counts: the box test must not drop it.
      {"abutting across a gap of 5e-7", Block(4, 4, 4, 12 + 5e-7, 0, 0), true, QZ_clash_abut_c},
      {"a gap of 1e-5, beyond reach", Block(4, 4, 4, 12 + 1e-5, 0, 0), true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_TOPOL_clash_o_t o{2, 1, c.touch, {0, 0, 0, 0}};
    int n = -1;
    QZ_clash_t *clashes = nullptr;
    ASSERT_EQ(QZ_TOPOL_clash(1, &box, 1, &c.other, &o, &n, &clashes), 0);
    if (c.kind) {
      ASSERT_GE(n, 1);
      EXPECT_EQ(clashes[0].type, c.kind);
      EXPECT_EQ(clashes[0].topol_1, box);
      EXPECT_EQ(clashes[0].topol_2, c.other);
    } else {
      EXPECT_EQ(n, 0);
    }
    QZ_MEMORY_free(clashes);
    QZ_ENTITY_delete(1, &c.other);
  }
  // Faces touching along an edge also name the first face's edge there.
  QZ_tag_t cap = Block(4, 4, 4, 12, 0, 10);
  QZ_tag_t top = FaceAt(box, 2, 10), side = FaceAt(cap, 0, 10);
  QZ_TOPOL_clash_o_t o{2, 1, 1, {0, 0, 0, 0}};
  int n = 0;
  QZ_clash_t *clashes = nullptr;
  ASSERT_EQ(QZ_TOPOL_clash(1, &top, 1, &side, &o, &n, &clashes), 0);
  ASSERT_EQ(n, 2);
  QZ_class_t cls = 0;
  QZ_ENTITY_ask_class(clashes[1].topol_1, &cls);
  EXPECT_EQ(cls, QZ_CLASS_edge);
  QZ_MEMORY_free(clashes);
  QZ_tag_t loop = 0;
  QZ_FACE_ask_first_loop(top, &loop);
  EXPECT_EQ(QZ_TOPOL_clash(1, &loop, 1, &side, &o, &n, &clashes), QZ_ERROR_wrong_class);
  QZ_tag_t all[] = {box, cap};
  QZ_ENTITY_delete(2, all);
}

}  // namespace

namespace {

// A plate 20 x 20 x 2 (z 0..2) and a tool block 4 x 4 x 12 standing on z = -3: the plate's
// boundary divides the tool into a lower (z -3..0, 48), a middle (0..2, 32) and an upper region
// (2..9, 112). The selector is the tool's bottom face, next to the lower region only.
TEST(KernelFaceBoolean, RegionSelectionPicksTheToolRegions) {
  struct Case {
    const char *name;
    int function, select_type;
    int result;
    double volume;  // of the plate afterwards
  };
  const Case cases[] = {
      {"unite, include the lower region", QZ_boolean_unite_c, QZ_boolean_include_c, QZ_boolean_result_success_c,
       800 + 48},
      {"unite, exclude it", QZ_boolean_unite_c, QZ_boolean_exclude_c, QZ_boolean_result_success_c, 800 + 112},
      {"subtract, exclude it", QZ_boolean_subtract_c, QZ_boolean_exclude_c, QZ_boolean_result_success_c, 800 - 32},
      {"subtract, include it: it only touches", QZ_boolean_subtract_c, QZ_boolean_include_c,
       QZ_boolean_result_success_c, 800},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t plate = Block(20, 20, 2, 0, 0, 0);
    const QZ_tag_t tool = Block(4, 4, 12, 0, 0, -3);
    const QZ_tag_t bottom = FaceAt(tool, 2, -3);
    QZ_tag_t target_face = FaceAt(plate, 2, 2);
    QZ_FACE_boolean_o_t o{};
    o.o_t_version = 16;
    o.function = c.function;
    o.fence = QZ_boolean_fence_none_c;
    o.default_tol = 1e-5;
    const int types[] = {QZ_boolean_select_adjacent_c};
    QZ_boolean_select_region_t region{3, c.select_type, 1, &bottom, types, 0, nullptr};
    o.select_region = &region;
    BoolRun run;
    ASSERT_EQ(QZ_FACE_boolean_2(1, &target_face, 1, &bottom, &o, &run.t, &run.r), 0);
    EXPECT_EQ(run.r.result, c.result);
    EXPECT_NEAR(Volume(plate), c.volume, 1e-6);
    ExpectValid(plate);
    QZ_ENTITY_delete(1, &plate);
    if (Alive(tool)) QZ_ENTITY_delete(1, &tool);
  }
}

// A wall 2 thick across the middle of the plate cuts it in two: a selector face of the target
// keeps the piece it bounds (include) or the other one (exclude). No selectors: both stay.
TEST(KernelFaceBoolean, TargetSelectorsPickResultPieces) {
  struct Case {
    int select_type;
    int n_selectors;
    double volume;
  };
  const Case cases[] = {{QZ_boolean_include_c, 1, 20 * 4 * 2}, {QZ_boolean_exclude_c, 1, 20 * 14 * 2},
                        {QZ_boolean_include_c, 0, 20 * 18 * 2}};
  for (const Case &c : cases) {
    const QZ_tag_t plate = Block(20, 20, 2, 0, 0, 0);  // y -10..10
    const QZ_tag_t wall = Block(30, 2, 10, 0, -5, -4);  // y -6..-4
    const QZ_tag_t near_end = FaceAt(plate, 1, -10), top = FaceAt(plate, 2, 2), wall_top = FaceAt(wall, 2, 6);
    QZ_FACE_boolean_o_t o{};
    o.o_t_version = 16;
    o.function = QZ_boolean_subtract_c;
    o.fence = QZ_boolean_fence_none_c;
    QZ_boolean_select_region_t region{3, c.select_type, c.n_selectors, &near_end, nullptr, 0, nullptr};
    o.select_region = &region;
    BoolRun run;
    ASSERT_EQ(QZ_FACE_boolean_2(1, &top, 1, &wall_top, &o, &run.t, &run.r), 0);
    EXPECT_EQ(run.r.result, QZ_boolean_result_success_c);
    EXPECT_NEAR(Volume(plate), c.volume, 1e-6) << c.select_type << " " << c.n_selectors;
    ExpectValid(plate);
    QZ_ENTITY_delete(1, &plate);
  }
}

TEST(KernelFaceBoolean, RegionSelectionRefusalsChangeNothing) {
  const QZ_tag_t plate = Block(20, 20, 2, 0, 0, 0);
  const QZ_tag_t tool = Block(4, 4, 12, 0, 0, -3);
  const QZ_tag_t other = Block(1, 1, 1, 50, 0, 0);
  const QZ_tag_t bottom = FaceAt(tool, 2, -3), top = FaceAt(plate, 2, 2);
  const QZ_tag_t stranger = FaceAt(other, 2, 0), edge = Ask(QZ_FACE_ask_edges, bottom)[0];
  QZ_FACE_boolean_o_t o{};
  o.o_t_version = 16;
  o.function = QZ_boolean_subtract_c;
  o.fence = QZ_boolean_fence_none_c;
  struct Case {
    int type;
    QZ_tag_t selector;
    QZ_error_t code;
  };
  const Case cases[] = {{QZ_boolean_include_c, stranger, QZ_ERROR_bad_argument},
                        {QZ_boolean_include_c, edge, QZ_ERROR_wrong_class},
                        {12345, bottom, QZ_ERROR_bad_argument},
                        // every region of the tool is next to one of its side faces
                        {QZ_boolean_exclude_c, FaceAt(tool, 0, 2), QZ_ERROR_no_region_selected}};
  for (const Case &c : cases) {
    QZ_boolean_select_region_t region{3, c.type, 1, &c.selector, nullptr, 0, nullptr};
    o.select_region = &region;
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    EXPECT_EQ(QZ_FACE_boolean(1, &top, 1, &bottom, &o, &n, &bodies), c.code);
    EXPECT_TRUE(Alive(tool));
    EXPECT_NEAR(Volume(tool), 192, 1e-6);
    EXPECT_NEAR(Volume(plate), 800, 1e-6);
  }
  QZ_tag_t all[] = {plate, tool, other};
  QZ_ENTITY_delete(3, all);
}

// A flat hem joined to its part: the hem's fold has radius 2e-6, so its return lies 4e-6 above the
// part's top face. The unite's default reach (1e-5) must not close that gap: the return's lower
// face and the fold's inner cylinder stay, and the volume is the part's and the hem's.
TEST(KernelBoolean, UniteKeepsFacesAFewMicronsApartApart) {
  constexpr double kRadius = 2e-6, kThick = 2.0, kGap = 2 * kRadius;
  const double cz = kThick + kRadius, y0 = -75, x0 = -100;
  const QZ_AXIS2_sf_t frame{{{x0, y0, cz}}, {{1, 0, 0}}, {{0, 0, 1}}};  // t = pi / 2 lies at y < -75
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  for (double r : {kThick + kRadius, kRadius}) {
    QZ_CIRCLE_sf_t c{frame, r};
    curves.push_back(0);
    ASSERT_EQ(QZ_CIRCLE_create(&c, &curves.back()), 0);
    bounds.push_back(QZ_INTERVAL_t{{0, M_PI}});
  }
  // The part's leg below the fold, and the return: three sides of the strip y -75..-55 above it.
  const double top = kThick + kGap + kThick, low = kThick + kGap;
  const double pts[4][2][2] = {{{y0, 0}, {y0, kThick}}, {{y0, top}, {-55, top}}, {{-55, top}, {-55, low}},
                               {{-55, low}, {y0, low}}};
  for (const auto &p : pts) {
    const double dy = p[1][0] - p[0][0], dz = p[1][1] - p[0][1], length = std::hypot(dy, dz);
    QZ_LINE_sf_t l{{{{x0, p[0][0], p[0][1]}}, {{0, dy / length, dz / length}}}};
    curves.push_back(0);
    ASSERT_EQ(QZ_LINE_create(&l, &curves.back()), 0);
    bounds.push_back(QZ_INTERVAL_t{{0, length}});
  }
  QZ_tag_t hem = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(static_cast<int>(curves.size()), curves.data(), bounds.data(), &hem), 0);
  QZ_tag_t face = 0;
  ASSERT_EQ(QZ_EDGE_make_faces_from_wire(1, &Ask(QZ_BODY_ask_edges, hem).at(0), nullptr, nullptr, &face), 0);
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, nullptr), 0);
  const QZ_VECTOR_t along{{200, 0, 0}};
  ASSERT_EQ(QZ_BODY_sweep(hem, &along, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  const double hem_volume = 20 * kThick * 200 + M_PI / 2 * (std::pow(kThick + kRadius, 2) - kRadius * kRadius) * 200;
  ASSERT_NEAR(std::fabs(Volume(hem)), hem_volume, 1e-6);
  const QZ_tag_t part = Block(200, 150, kThick, 0, 0, 0);
  BoolRun run;
  Boolean(&run, part, {hem}, Options(QZ_boolean_unite_c));
  ASSERT_EQ(run.code, 0);
  ASSERT_EQ(run.r.result, QZ_boolean_result_success_c);
  ExpectValid(part);
  EXPECT_NEAR(Volume(part), 200 * 150 * kThick + hem_volume, 1e-6);
  EXPECT_NE(FaceAt(part, 2, low), 0);  // the return's lower face
  EXPECT_NE(FaceAt(part, 2, kThick), 0);
  QZ_tag_t fold = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, part)) {
    QZ_tag_t surf = 0;
    int cls = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
    QZ_CYL_sf_t sf{};
    if (cls == QZ_CLASS_cyl && QZ_CYL_ask(surf, &sf) == 0 && sf.radius < 1e-5) fold = f;
  }
  EXPECT_NE(fold, 0);
  QZ_ENTITY_delete(1, &part);
  QZ_ENTITY_delete(static_cast<int>(curves.size()), curves.data());
}

}  // namespace

// A body whose solids the previous checked boolean (or a one-face imprint after it) accepted goes
// into the next boolean without OpenCASCADE's inside-out classification; the chain on a holed plate
// must measure exactly as the operations say, tags and attributes kept.
TEST(KernelBoolean, ChecksAlongAChainOfBooleansOnAHoledPlate) {
  const double pi = std::acos(-1.0);
  QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);  // 30 x 30 x 1, holes of radius 2 at -10, 0, 10
  QZ_tag_t mark = Def("test/kb_chain_mark");
  Put(plate, mark, 1);
  {
    BoolRun run;
    Boolean(&run, plate, {Block(2, 2, 2, -5, -5, 1)}, Options(QZ_boolean_unite_c));  // a post on the top
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.r.result, QZ_boolean_result_success_c);
  }
  EXPECT_NEAR(Volume(plate), 900 - 36 * pi + 8, 1e-6);
  QZ_tag_t top = FaceAt(plate, 2, 1);
  ASSERT_NE(top, 0);
  ASSERT_EQ(QZ_FACE_imprint_curve(top, Line(5, 0, 1, 0, 1, 0), -50, 50, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(FacesAt(plate, 2, 1).size(), 2u);
  // The cutter is itself the result of a checked boolean.
  QZ_tag_t cutter = Block(4, 20, 3, 5, 0, -1);
  {
    BoolRun run;
    Boolean(&run, cutter, {Block(2, 2, 1, 5, 0, 2)}, Options(QZ_boolean_unite_c));
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.r.result, QZ_boolean_result_success_c);
  }
  QZ_tag_t post_top = FaceAt(plate, 2, 3);
  ASSERT_NE(post_top, 0);
  Put(post_top, mark, 2);
  {
    BoolRun run;
    Boolean(&run, plate, {cutter}, Options(QZ_boolean_subtract_c));  // a closed slot x 3..7, y -10..10
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.r.result, QZ_boolean_result_success_c);
    EXPECT_EQ(run.Bodies(), std::vector<QZ_tag_t>{plate});
  }
  EXPECT_FALSE(Alive(cutter));
  ExpectValid(plate);
  EXPECT_NEAR(Volume(plate), 900 - 36 * pi + 8 - 80, 1e-6);
  EXPECT_EQ(Values(plate, mark), std::vector<int>{1});
  EXPECT_TRUE(Alive(post_top));
  EXPECT_EQ(Values(post_top, mark), std::vector<int>{2});
  // The slotted plate (known from the last check) takes one more post.
  {
    BoolRun run;
    Boolean(&run, plate, {Block(2, 2, 2, 12, 12, 1)}, Options(QZ_boolean_unite_c));
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.r.result, QZ_boolean_result_success_c);
  }
  EXPECT_NEAR(Volume(plate), 900 - 36 * pi + 8 - 80 + 8, 1e-6);
  ExpectValid(plate);
}

// Faces with many holes are judged loop against loop only where loops come near each other; what
// the checked boolean accepts must measure as plain OpenCASCADE's result of the same cut: new
// holes that merge or touch the plate's edge, a slot through kept holes, and kept holes inside an
// outer loop the cut made new.
TEST(KernelBoolean, ManyHoledFacesMeasureAsPlainOpenCascade) {
  auto pin = [](double x, double y, double r) {
    QZ_AXIS2_sf_t at{{{x, y, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t body = 0;
    EXPECT_EQ(QZ_BODY_create_solid_cyl(r, 3, &at, &body), 0);
    return body;
  };
  struct Case {
    const char *name;
    bool holed;  // the plate has a 5 x 5 grid of holes already
    std::vector<std::array<double, 3>> pins;
    bool slot;
    bool notch = false;  // cut into the plate's edge between two holes: the outer loop is new
  };
  std::vector<std::array<double, 3>> grid;
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j) grid.push_back({10.0 * i, 10.0 * j, 2});
  std::vector<std::array<double, 3>> merged = grid;
  merged.push_back({5, 0, 3});     // joins the holes at (0, 0) and (10, 0)
  merged.push_back({-5, 24, 2});   // opens onto the plate's edge
  merged.push_back({-15, -15, 1}); // alone between four holes
  const std::vector<Case> cases = {
      {"25 new holes, some merging", false, merged, false},
      {"slot through kept holes", true, {}, true},
      {"slot and new holes on a holed plate", true, {{5, 5, 1.5}, {-5, -5, 1.5}}, true},
      {"notch into the edge of a holed plate", true, {}, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t plates[2];
    for (int plain = 0; plain < 2; ++plain) {
      plates[plain] = c.holed ? kfix::MakePlateWithHoleGrid(5) : kfix::MakeBox(50, 50, 1);
      std::vector<QZ_tag_t> tools;
      for (const auto &p : c.pins) tools.push_back(pin(p[0], p[1], p[2]));
      if (c.slot) tools.push_back(Block(3, 30, 3, 0, 0, -1));
      if (c.notch) tools.push_back(Block(4, 8, 3, 5, 25, -1));
      if (plain) {
        ASSERT_EQ(QZ_TEST_boolean(plates[1], static_cast<int>(tools.size()), tools.data(), QZ_TEST_subtract_c,
                                  QZ_LOGICAL_false),
                  0);
      } else {
        BoolRun run;
        Boolean(&run, plates[0], tools, Options(QZ_boolean_subtract_c));
        ASSERT_EQ(run.code, 0);
        ASSERT_EQ(run.r.result, QZ_boolean_result_success_c);
        EXPECT_EQ(run.Bodies(), std::vector<QZ_tag_t>{plates[0]});
      }
    }
    ExpectValid(plates[0]);
    EXPECT_LT(Volume(plates[0]), 2500 - 25 * 4 * 3.14);
    EXPECT_NEAR(Volume(plates[0]), Volume(plates[1]), 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, plates[0]).size(), Ask(QZ_BODY_ask_faces, plates[1]).size());
  }
}

// A 10 mm cube whose shell runs one face the wrong way (its edges meet each neighbour in the same
// sense), or every face (the cube inside out, enclosing all space but itself), or lacks its top
// (an open shell, its rim edges on one face each), or holds every face as internal (a shell that
// bounds nothing): a checked boolean
// that leaves those faces as they are refuses the result and changes nothing, whether the change
// is at the faces or another body beside them. Each is tried twice: the check keeps the shares
// of faces it measured, and the second run meets the same faces again.
TEST(KernelBoolean, CheckedBooleanRefusesAShellWithAFaceTurned) {
  struct Case {
    const char *name;
    const char *file;
    int function;
    double cx, cy, cz;  // centre of a 2 mm block
  } cases[] = {{"unite a block beside it", "turned_face_box.brep", QZ_boolean_unite_c, 20, 5, 5},
               {"subtract a pocket from the turned face", "turned_face_box.brep", QZ_boolean_subtract_c, 5, 5, 10},
               {"unite a post on the top", "turned_face_box.brep", QZ_boolean_unite_c, 5, 5, 11},
               {"inside out, unite a block beside it", "inside_out_box.brep", QZ_boolean_unite_c, 20, 5, 5},
               {"inside out, unite a post on the top", "inside_out_box.brep", QZ_boolean_unite_c, 5, 5, 11},
               {"open at the top, unite a block beside it", "open_box.brep", QZ_boolean_unite_c, 20, 5, 5},
               {"open at the top, subtract a pocket from the bottom", "open_box.brep", QZ_boolean_subtract_c, 5, 5, 0},
               {"faces all internal, unite a block beside it", "internal_box.brep", QZ_boolean_unite_c, 20, 5, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t cube = kfix::ReceiveBody((std::string(KERNEL_TEST_DATA "/") + c.file).c_str());
    ASSERT_NE(cube, 0);
    const auto faces = Ask(QZ_BODY_ask_faces, cube);
    for (int again = 0; again < 2; ++again) {
      SCOPED_TRACE(again ? "again" : "first");
      const QZ_tag_t tool = Block(2, 2, 2, c.cx, c.cy, c.cz - 1);
      BoolRun run;
      Boolean(&run, cube, {tool}, Options(c.function));
      ASSERT_EQ(run.code, 0);
      EXPECT_EQ(run.r.result, QZ_boolean_result_failed_c);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, cube), faces);
      EXPECT_TRUE(Alive(tool));
      QZ_ENTITY_delete(1, &tool);
    }
    QZ_ENTITY_delete(1, &cube);
  }
}

// A disc united with the ring band thickened round its rim (the band's start wall fitted, not
// on the disc's cylinder): whatever the boolean makes of it, the answer is never success with the
// disc gone and no body.
// A unite whose modeller answers nothing (as OpenCASCADE once did for a band on a fitted wall)
// fails through every entry point and leaves target and tool as they were.
TEST(KernelBoolean, AnEmptyUniteFailsThroughEveryCall) {
  const struct {
    const char *name;
    int call;  // 0 QZ_BODY_boolean_2, 1 QZ_BODY_boolean, 2 QZ_BODY_unite_bodies
  } calls[] = {{"boolean_2", 0}, {"boolean", 1}, {"unite_bodies", 2}};
  for (const auto &c : calls) {
    SCOPED_TRACE(c.name);
    QZ_tag_t box = Block(10, 10, 10, 0, 0, 0), tool = Block(4, 4, 4, 0, 0, 8);
    const auto faces = Ask(QZ_BODY_ask_faces, box);
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:nothing", 1), 0);
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    if (c.call == 0) {
      BoolRun run;
      Boolean(&run, box, {tool}, Options(QZ_boolean_unite_c));
      EXPECT_EQ(run.code, 0);
      EXPECT_EQ(run.r.result, QZ_boolean_result_failed_c);
    } else if (c.call == 1) {
      QZ_BODY_boolean_o_t o = Options(QZ_boolean_unite_c);
      EXPECT_EQ(QZ_BODY_boolean(box, 1, &tool, &o, &n, &bodies), QZ_ERROR_modelling_failure);
    } else {
      EXPECT_EQ(QZ_BODY_unite_bodies(box, 1, &tool, &n, &bodies), QZ_ERROR_modelling_failure);
    }
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(Alive(box));
    ASSERT_TRUE(Alive(tool));
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
    EXPECT_NEAR(Volume(box), 1000, 1e-9);
    EXPECT_NEAR(Volume(tool), 64, 1e-9);
    QZ_tag_t both[] = {box, tool};
    QZ_ENTITY_delete(2, both);
  }
}

TEST(KernelBoolean, AUniteNeverAnswersSuccessWithNothing) {
  QZ_TORUS_sf_t tsf{{{{0, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}}, 48, 4 / M_PI};
  QZ_tag_t torus = 0, band = 0, disc = 0;
  ASSERT_EQ(QZ_TORUS_create(&tsf, &torus), 0);
  const QZ_UVBOX_t uv{{0, 0, 2 * M_PI, M_PI / 2}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(torus, &uv, &band), 0);
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_thicken_3(band, 2 - 4 / M_PI, 4 / M_PI - 1, 1e-5, nullptr, nullptr, &res), 0);
  ASSERT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  ASSERT_EQ(QZ_BODY_create_solid_cyl(48, 1, nullptr, &disc), 0);
  const double before = Volume(disc);
  QZ_BODY_boolean_o_t options{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_unite_c;
  QZ_boolean_r_t results{};
  ASSERT_EQ(QZ_BODY_boolean_2(disc, 1, &band, &options, nullptr, &results), 0);
  if (results.result == QZ_boolean_result_success_c) {
    ASSERT_EQ(results.n_bodies, 1);
    EXPECT_TRUE(Alive(disc));
  } else {
    EXPECT_EQ(results.result, QZ_boolean_result_failed_c);
    ASSERT_TRUE(Alive(disc));
    EXPECT_TRUE(Alive(band));
    EXPECT_NEAR(Volume(disc), before, 1e-9);
  }
  QZ_boolean_r_f(&results);
  for (QZ_tag_t b : {disc, band})
    if (Alive(b)) QZ_ENTITY_delete(1, &b);
}

// A sharp rip at an open box's outer corner (100 x 60 x 30, walls and bottom 2): the tool takes the
// corner's column and a slot c = 2e-5 into each wall (its far corner cut off by a diagonal), and a
// cube (2 + c)^3 then fills the bottom's corner again, c above the bottom. With the default reach
// (1e-5) the modeller joined the slot's faces to the walls' beside them: the walls' ends left
// partway across the slot (vertices at 2.0000067), 0.0098 of material lost, the bottom's edges at
// z 2.00001. Both must be exact: the volumes in closed form, every vertex on the box's lines or c
// off them, the inner bottom flat at z 2 with the cube's step c above it.
TEST(KernelBoolean, ARipsNarrowSlotIsCutExactly) {
  const double c = 2e-5, t = 2, h = 30;
  const QZ_tag_t box = Combine(Block(100, 60, h, 50, 30, 0), Block(96, 56, h, 50, 30, t), QZ_boolean_subtract_c);
  const QZ_tag_t tool = kfix::ReceiveBody(KERNEL_TEST_DATA "/rip_corner_tool.brep");
  const QZ_tag_t patch = kfix::ReceiveBody(KERNEL_TEST_DATA "/rip_corner_patch.brep");
  ASSERT_NE(tool, 0);
  ASSERT_NE(patch, 0);
  const double whole = Volume(box);
  QZ_BODY_boolean_o_t cut = Options(QZ_boolean_subtract_c);
  cut.merge_imprinted = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_BODY_boolean_2(box, 1, &tool, &cut, nullptr, nullptr), 0);
  ExpectValid(box);
  // The column (t + c)^2 h less the air above the bottom in the slots' crossing, c^2 (h - t), and
  // the triangle the diagonal leaves in the bottom, c^2 t / 2.
  const double ripped = whole - (t + c) * (t + c) * h + c * c * (h - t) + c * c * t / 2;
  EXPECT_NEAR(Volume(box), ripped, 1e-7);
  const QZ_BODY_boolean_o_t unite = Options(QZ_boolean_unite_c);
  ASSERT_EQ(QZ_BODY_boolean_2(box, 1, &patch, &unite, nullptr, nullptr), 0);
  ExpectValid(box);
  EXPECT_NEAR(Volume(box), ripped + (t + c) * (t + c) * (t + c) - c * c * t / 2, 1e-7);
  bool step = false;
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, box)) {
    const QZ_BOX_t at = ktest::Box(v);
    for (int k = 0; k < 3; ++k) {
      const double off = std::fabs(at.coord[k] - std::round(at.coord[k]));
      EXPECT_TRUE(off < 1e-9 || std::fabs(off - c) < 1e-9) << "vertex " << at.coord[0] << " " << at.coord[1] << " "
                                                            << at.coord[2];
    }
    step = step || std::fabs(at.coord[2] - (t + c)) < 1e-9;
  }
  EXPECT_TRUE(step);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (b.coord[0] < 90 && b.coord[3] > 90 && b.coord[1] < 30 && b.coord[4] > 30 && b.coord[2] > t - 1 && b.coord[5] < t + 1) {
      EXPECT_NEAR(b.coord[2], t, 1e-9);  // the inner bottom
      EXPECT_NEAR(b.coord[5], t, 1e-9);
    }
  }
  QZ_ENTITY_delete(1, &box);
}

}  // namespace boolean_test
