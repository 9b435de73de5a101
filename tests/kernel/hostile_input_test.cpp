// Hostile values refused before anything changes: sizes, distances, angles, vectors and
// transforms that are not finite or lie outside the kernel's size box; booleans whose tolerance
// is unusable or whose result fails the check; marks that bring moved bodies home; tags that a
// restarted session never hands out again.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "kernel_fixtures.h"

namespace {

using kfix::Alive;
using kfix::Ask;
using kfix::Volume;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every body of the current partition with its volume (0 for a sheet or wire).
std::vector<std::pair<QZ_tag_t, double>> Model() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  std::vector<std::pair<QZ_tag_t, double>> out;
  for (QZ_tag_t b : Ask(QZ_PARTITION_ask_bodies, partition))
    out.push_back({b, kfix::TypeOf(b) == QZ_BODY_type_solid_c ? Volume(b) : 0.0});
  return out;
}

struct Call {
  const char *name;
  std::function<QZ_error_t(double)> run;  // the call with one argument set to the value
  QZ_error_t code;                         // the documented refusal
  std::vector<double> bad;                 // values refused
};

// Each call with each bad value: the refusal, the same bodies of the same volumes, no new body.
TEST(KernelHostileInput, BadNumbersRefusedModelUnchanged) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 50);
  const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  const std::vector<double> sizes = {kNaN, kInf, -kInf, 0, -1, 1e12};
  const std::vector<double> any = {kNaN, kInf, -kInf, 1e12};
  QZ_tag_t made = 0;
  const Call calls[] = {
      {"block side", [&](double v) { return QZ_BODY_create_solid_block(v, 1, 1, &frame, &made); }, QZ_ERROR_bad_size, sizes},
      {"cylinder height", [&](double v) { return QZ_BODY_create_solid_cyl(1, v, &frame, &made); }, QZ_ERROR_bad_size, sizes},
      {"rectangle side", [&](double v) { return QZ_BODY_create_sheet_rectangle(1, v, &frame, &made); }, QZ_ERROR_bad_size,
       sizes},
      {"translation",
       [&](double v) {
         QZ_VECTOR_t t{{v, 0, 0}};
         return QZ_TRANSF_create_translation(&t, &made);
       },
       QZ_ERROR_bad_argument, any},
      {"rotation angle",
       [&](double v) {
         QZ_VECTOR_t at{{0, 0, 0}}, axis{{0, 0, 1}};
         return QZ_TRANSF_create_rotation(&at, &axis, v, &made);
       },
       QZ_ERROR_bad_argument, {kNaN, kInf, -kInf}},
      {"sweep path",
       [&](double v) {
         QZ_VECTOR_t path{{0, 0, v}};
         int n = 0;
         return QZ_BODY_sweep(sheet, &path, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, {kNaN, kInf, -kInf, 1e12, 0}},
      {"spin angle",
       [&](double v) {
         QZ_AXIS1_sf_t axis{{{20, 0, 50}}, {{0, 1, 0}}};
         int n = 0;
         return QZ_BODY_spin(sheet, &axis, v, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, {kNaN, kInf, -kInf, 0}},
      {"spin axis",
       [&](double v) {
         QZ_AXIS1_sf_t axis{{{20, 0, 50}}, {{0, v, 0}}};
         int n = 0;
         return QZ_BODY_spin(sheet, &axis, 1.0, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr);
       },
       QZ_ERROR_bad_argument, {kNaN, kInf, 0}},
      {"offset", [&](double v) { return QZ_BODY_offset(box, v, 1e-6, QZ_LOGICAL_false); }, QZ_ERROR_bad_argument, any},
      {"thicken",
       [&](double v) {
         int n = 0;
         return QZ_BODY_thicken(sheet, v, 0, 1e-6, QZ_LOGICAL_false, &n, nullptr, nullptr);
       },
       QZ_ERROR_bad_size, {kNaN, kInf, -kInf, 0, 1e12}},
  };
  const auto before = Model();
  const auto box_faces = Ask(QZ_BODY_ask_faces, box);
  for (const Call &c : calls)
    for (double v : c.bad) {
      SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(v));
      made = 0;
      EXPECT_EQ(c.run(v), c.code);
      EXPECT_EQ(made, 0);
      EXPECT_EQ(Model(), before);
    }
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), box_faces);
  QZ_tag_t all[] = {box, sheet};
  QZ_ENTITY_delete(2, all);
}

// A subtraction that would leave a broken body is refused when checked, the target as it was; an
// unusable tolerance is refused before any work, the tool not consumed.
TEST(KernelHostileInput, BooleanHonoursItsCheckAndTolerance) {
  struct Case {
    const char *name;
    double tol;
    int check;
    QZ_error_t code;
  } cases[] = {{"tolerance 100, checked", 100, QZ_boolean_check_fa_yes_c, 0},
               {"infinite tolerance", kInf, QZ_boolean_check_fa_yes_c, QZ_ERROR_bad_argument},
               {"NaN tolerance", kNaN, QZ_boolean_check_fa_no_c, QZ_ERROR_bad_argument},
               {"negative tolerance", -1, QZ_boolean_check_fa_no_c, QZ_ERROR_bad_argument}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t target = kbt::Block(10, 10, 10, 0, 0, 0);
    const QZ_tag_t tool = kbt::Block(10, 10, 10, 5, 5, 5);
    const auto faces = Ask(QZ_BODY_ask_faces, target);
    QZ_BODY_boolean_o_t o{};
    o.o_t_version = 14;
    o.function = QZ_boolean_subtract_c;
    o.check_fa = c.check;
    o.default_tol = c.tol;
    QZ_boolean_r_t r{};
    ASSERT_EQ(QZ_BODY_boolean_2(target, 1, &tool, &o, nullptr, &r), c.code);
    if (!c.code) { EXPECT_EQ(r.result, QZ_boolean_result_failed_c); }
    QZ_boolean_r_f(&r);
    EXPECT_NEAR(Volume(target), 1000, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, target), faces);
    EXPECT_TRUE(Alive(tool));
    QZ_tag_t all[] = {target, tool};
    QZ_ENTITY_delete(2, all);
  }
}

// A body moved from partition B into the marked partition A after the mark comes back to B,
// alive with its tag and volume, when A goes back to its mark.
TEST(KernelHostileInput, MarkGotoReturnsAMovedBodyToItsPartition) {
  QZ_tag_t a = 0, b = 0, home = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&home), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&a), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&b), 0);
  ASSERT_EQ(QZ_PARTITION_set_current(b), 0);
  const QZ_tag_t body = kfix::MakeBox();
  const auto faces = Ask(QZ_BODY_ask_faces, body);
  QZ_tag_t mark = 0;
  ASSERT_EQ(QZ_PARTITION_make_pmark(a, &mark), 0);
  ASSERT_EQ(QZ_BODY_change_partition(body, a), 0);
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(Alive(body));
  QZ_tag_t in = 0;
  ASSERT_EQ(QZ_ENTITY_ask_partition(body, &in), 0);
  EXPECT_EQ(in, b);
  EXPECT_EQ(Ask(QZ_PARTITION_ask_bodies, b), std::vector<QZ_tag_t>{body});
  EXPECT_TRUE(Ask(QZ_PARTITION_ask_bodies, a).empty());
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body), faces);
  EXPECT_NEAR(Volume(body), 6000, 1e-6);
  // Deleted, the body leaves B's list; brought back by B's mark, it is listed again.
  QZ_tag_t mark_b = 0;
  ASSERT_EQ(QZ_PARTITION_make_pmark(b, &mark_b), 0);
  ASSERT_EQ(QZ_ENTITY_delete(1, &body), 0);
  EXPECT_TRUE(Ask(QZ_PARTITION_ask_bodies, b).empty());
  ASSERT_EQ(QZ_PMARK_goto(mark_b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Ask(QZ_PARTITION_ask_bodies, b), std::vector<QZ_tag_t>{body});
  ASSERT_EQ(QZ_PARTITION_set_current(home), 0);
  QZ_ENTITY_delete(1, &body);
}

// A session started after a stop hands out tags above every tag of the one before.
TEST(KernelHostileInput, TagsAreNotReusedAfterARestart) {
  const QZ_tag_t before = kfix::MakeBox();
  ASSERT_EQ(QZ_SESSION_stop(), 0);
  ASSERT_EQ(QZ_SESSION_start(), 0);
  EXPECT_FALSE(Alive(before));
  const QZ_tag_t after = kfix::MakeBox();
  EXPECT_GT(after, before);
  QZ_ENTITY_delete(1, &after);
}

}  // namespace
