// The wrappers of the blend family: their call names, the kernel's code passed on, journals kept
// by errors and by statuses that are not ok, body checks under switch 20, and the numbered
// fix-blends journals.
#include "kernelaccess/kernel_wrappers_blend.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "diagnostics/kernel_call_names.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "wrapper_fixtures.h"

namespace kernel_wrappers_blend_test {

namespace {

using wfix::ApiName;
using wfix::Journals;

// The top (z = 30) of the 10 x 20 x 30 box, its x = 5 side and the edge between them.
struct Part {
  QZ_tag_t body = 0, top = 0, side = 0, edge = 0;
  std::vector<QZ_tag_t> faces;
};

class BlendWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    wfix::ClearTemp();
    part_.body = kfix::MakeBox();
    part_.faces = kfix::Ask(QZ_BODY_ask_faces, part_.body);
    for (QZ_tag_t f : part_.faces) {
      QZ_BOX_t b{};
      QZ_TOPOL_find_box(f, &b);
      if (std::fabs(b.coord[2] - 30) < 1e-9) part_.top = f;
      if (std::fabs(b.coord[0] - 5) < 1e-9) part_.side = f;
    }
    int n = 0;
    QZ_tag_t *common = nullptr;
    QZ_FACE_find_edges_common(part_.top, part_.side, &n, &common);
    part_.edge = kfix::Take(n, common).at(0);
  }
  void TearDown() override {
    wfix::ResetWrapperState({19, 20, 28});
    if (kfix::Alive(part_.body)) QZ_ENTITY_delete(1, &part_.body);
  }
  void Fresh() {
    TearDown();
    SetUp();
  }
  int Round(double radius) {
    int n = 0;
    QZ_tag_t *done = nullptr;
    const int code = TW_QZ_EDGE_set_blend_constant(1, &part_.edge, radius, nullptr, &n, &done);
    QZ_MEMORY_free(done);
    return code;
  }
  // Fix-blends under the name; the fault and the blend count come back.
  int Fix(const char *name, int *fault, int *n) {
    QZ_tag_t *blends = nullptr, *topols = nullptr, fault_edge = 0, fault_topol = 0;
    QZ_FACE_array_t *unders = nullptr;
    const int code = TW_QZ_BODY_fix_blends(TWWideString(name), part_.body, nullptr, n, &blends, &unders, &topols,
                                           fault, &fault_edge, &fault_topol);
    QZ_FACE_array_f(*n, unders);
    QZ_MEMORY_free(blends);
    QZ_MEMORY_free(topols);
    return code;
  }
  Part part_;
};

using Call = std::function<int(Part &)>;

int ConstantRound(Part &p) {
  int n = 0;
  QZ_tag_t *done = nullptr;
  const int code = TW_QZ_EDGE_set_blend_constant(1, &p.edge, 1.0, nullptr, &n, &done);
  QZ_MEMORY_free(done);
  return code;
}

int Chamfer(Part &p) {
  int n = 0;
  QZ_tag_t *done = nullptr;
  const int code = TW_QZ_EDGE_set_blend_chamfer(1, &p.edge, 1.0, 1.0, nullptr, nullptr, &n, &done);
  QZ_MEMORY_free(done);
  return code;
}

int VariableRound(Part &p) {
  const double radii[] = {1, 2};
  const QZ_VECTOR_t at[] = {{{5, -10, 30}}, {{5, 10, 30}}};
  int n = 0;
  QZ_tag_t *done = nullptr;
  const int code = TW_QZ_EDGE_set_blend_variable(p.edge, 2, radii, radii, nullptr, at, nullptr, &n, &done);
  QZ_MEMORY_free(done);
  return code;
}

// The faces but the top, each -1: a box open at the top.
std::vector<QZ_tag_t> Walls(const Part &p) {
  std::vector<QZ_tag_t> walls;
  for (QZ_tag_t f : p.faces)
    if (f != p.top) walls.push_back(f);
  return walls;
}

int Hollow(Part &p) {
  std::vector<QZ_tag_t> walls = Walls(p), inner(walls.size());
  std::vector<double> offsets(walls.size(), -1.0);
  return TW_QZ_FACE_hollow(static_cast<int>(walls.size()), walls.data(), offsets.data(), 1e-6, nullptr, inner.data());
}

int Hollow2(Part &p) {
  std::vector<QZ_tag_t> walls = Walls(p);
  std::vector<double> offsets(walls.size(), -1.0);
  int n = 0;
  QZ_tag_t *sources = nullptr, *products = nullptr;
  const int code = TW_QZ_FACE_hollow_2(static_cast<int>(walls.size()), walls.data(), offsets.data(), 1e-6, nullptr,
                                       &n, &sources, &products);
  QZ_MEMORY_free(sources);
  QZ_MEMORY_free(products);
  return code;
}

int Hollow3(Part &p, double offset) {
  std::vector<QZ_tag_t> walls = Walls(p);
  std::vector<double> offsets(walls.size(), offset);
  QZ_TOPOL_track_r_t tracking{};
  const int code = TW_QZ_FACE_hollow_3(static_cast<int>(walls.size()), walls.data(), offsets.data(), 1e-6, nullptr,
                                       &tracking, nullptr);
  QZ_TOPOL_track_r_f(&tracking);
  return code;
}

int Pattern(Part &p) {
  QZ_tag_t move = 0;
  const QZ_VECTOR_t by{{0, 0, 1}};
  QZ_TRANSF_create_translation(&by, &move);
  QZ_FACE_pattern_r_t r{};
  // Only ever run armed to fail: the arguments need not make a feature.
  const int code = TW_QZ_FACE_pattern(1, &p.top, 1, &move, nullptr, &r);
  QZ_FACE_pattern_r_f(&r);
  QZ_ENTITY_delete(1, &move);
  return code;
}

int Identify(Part &p) {
  QZ_FACE_identify_blends_r_t r{};
  const int code = TW_QZ_FACE_identify_blends(1, &p.top, QZ_identify_blends_dependent_c, nullptr, &r);
  QZ_FACE_identify_blends_r_f(&r);
  return code;
}

int Manifold(Part &p) {
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  const int code = TW_QZ_BODY_make_manifold_bodies(p.body, &n, &bodies);
  QZ_MEMORY_free(bodies);
  return code;
}

int DeleteBlends(Part &p) {
  return TW_QZ_FACE_delete_blends(1, &p.top, nullptr, nullptr, nullptr);
}

int MakeBlend(Part &p) {
  return TW_QZ_FACE_make_blend(1, &p.top, 1, &p.side, 1.0, nullptr, nullptr);
}

int BodyEmboss(Part &p) { return TW_QZ_BODY_emboss(p.body, p.body, nullptr, nullptr, nullptr); }
int FaceEmboss(Part &p) { return TW_QZ_FACE_emboss(1, &p.top, p.body, nullptr, nullptr, nullptr); }

int Knit(Part &p) {
  QZ_knit_pattern_t pattern{};
  QZ_BODY_knit_r_t r{};
  return TW_QZ_BODY_apply_knit_pattern(p.body, &pattern, nullptr, &r);
}

// Every wrapper, made to fail by its kernel function: the kernel's code comes back, the journal
// stays under the wrapper's call name, and a name the wrapper set is cleared again.
TEST_F(BlendWrappers, FailuresKeepTheJournalUnderTheCallName) {
  const struct Row {
    const char *kernel, *journal;
    Call call;
  } rows[] = {
      {"QZ_EDGE_set_blend_constant", "QZ_EDGE_set_blend_constant.XML", ConstantRound},
      {"QZ_EDGE_set_blend_chamfer", "QZ_EDGE_set_blend_chamfer.XML", Chamfer},
      {"QZ_EDGE_set_blend_variable", "QZ_EDGE_set_blend_variable.XML", VariableRound},
      {"QZ_FACE_hollow", "QZ_FACE_hollow.XML", Hollow},
      {"QZ_FACE_hollow_2", "qz_face_hollow_2.XML", Hollow2},
      {"QZ_FACE_hollow_3", "QZ_FACE_hollow_3.XML", [](Part &p) { return Hollow3(p, -1); }},
      {"QZ_FACE_pattern", "QZ_FACE_pattern.XML", Pattern},
      {"QZ_FACE_identify_blends", "qz_face_identify_blends.XML", Identify},
      {"QZ_BODY_make_manifold_bodies", "make_manifold.XML", Manifold},
      {"QZ_FACE_delete_blends", "QZ_FACE_delete_blends.XML", DeleteBlends},
      {"QZ_FACE_make_blend", "outer.XML", MakeBlend},
      {"QZ_BODY_emboss", "qz_body_emboss.XML", BodyEmboss},
      {"QZ_FACE_emboss", "qz_face_emboss.XML", FaceEmboss},
      {"QZ_BODY_apply_knit_pattern", "QZ_BODY_apply_knit_pattern.XML", Knit},
  };
  for (const Row &r : rows) {
    Fresh();
    TWSetDebugSwitchValue(19, 1);
    const bool ownName = std::string(r.journal) != "outer.XML";
    if (!ownName) TWSetCurrentApiName(TWWideString("outer"));
    QZ_TEST_fail_next(r.kernel, 926);
    EXPECT_EQ(r.call(part_), 926) << r.kernel;
    EXPECT_EQ(Journals(), std::vector<std::string>{r.journal}) << r.kernel;
    EXPECT_EQ(ApiName(), ownName ? "" : "outer") << r.kernel;
  }
}

// Calls that succeed with an ok outcome leave no journal; an error code of 0 with a status that
// is not ok keeps it.
TEST_F(BlendWrappers, OutcomeDecidesWhetherTheJournalStays) {
  const struct Row {
    const char *what;
    Call call;
    bool kept;
  } rows[] = {
      {"round", ConstantRound, false},
      {"chamfer", Chamfer, false},
      {"variable", VariableRound, false},
      {"hollow", Hollow, false},
      {"hollow_2", Hollow2, false},
      {"hollow_3", [](Part &p) { return Hollow3(p, -1); }, false},
      {"hollow_3 too thick", [](Part &p) { return Hollow3(p, -6); }, true},
      {"identify", Identify, false},
      {"manifold", Manifold, false},
      {"delete a face that is no blend", DeleteBlends, true},
  };
  for (const Row &r : rows) {
    Fresh();
    TWSetDebugSwitchValue(19, 1);
    EXPECT_EQ(r.call(part_), 0) << r.what;
    EXPECT_EQ(Journals().size(), r.kept ? 1u : 0u) << r.what;
  }
}

// Under switch 20 a check that finds a fault keeps the journal and leaves the code alone; a
// failed status runs no check.
TEST_F(BlendWrappers, BodiesAreCheckedOnlyAfterAnOkOutcome) {
  const struct Row {
    const char *what;
    Call call;
    bool checked;
  } rows[] = {
      {"hollow_2", Hollow2, true},
      {"hollow_3", [](Part &p) { return Hollow3(p, -1); }, true},
      {"hollow_3 too thick", [](Part &p) { return Hollow3(p, -6); }, false},
      {"identify", Identify, true},
      {"manifold", Manifold, true},
      {"hollow (never checked)", Hollow, false},
  };
  for (const Row &r : rows) {
    Fresh();
    TWSetDebugSwitchValue(19, 1);
    TWSetDebugSwitchValue(20, 1);
    QZ_TEST_fail_next("QZ_BODY_check", 926);
    EXPECT_EQ(r.call(part_), 0) << r.what;
    int n = 0;
    QZ_check_fault_t *faults = nullptr;
    const bool pending = QZ_BODY_check(part_.body, nullptr, &n, &faults) == 926;
    QZ_MEMORY_free(faults);
    EXPECT_EQ(pending, !r.checked) << r.what;
    if (r.checked) {
      EXPECT_EQ(Journals().size(), 1u) << r.what;
    }
  }
}

TEST_F(BlendWrappers, NumberedFixBlendsJournals) {
  TWSetDebugSwitchValue(19, 1);
  TWSetCurrentApiName(TWWideString("outer"));
  int fault = 0, n = 0;
  // Nothing to blend: no fault, but no blend either, so both journals stay, numbered one after
  // the other (the counter is process-wide, so only the step is fixed).
  ASSERT_EQ(Fix("", &fault, &n), 0);
  ASSERT_EQ(Fix("", &fault, &n), 0);
  EXPECT_EQ(fault, QZ_blend_fault_no_fault_c);
  EXPECT_EQ(ApiName(), "");  // cleared in every case, also over an outer name
  const std::vector<std::string> journals = Journals();
  const std::string prefix = "QZ_BODY_fix_blends_";
  std::vector<int> numbers;
  for (const std::string &j : journals)
    if (j.rfind(prefix, 0) == 0) numbers.push_back(std::stoi(j.substr(prefix.size())));
  std::sort(numbers.begin(), numbers.end());
  ASSERT_EQ(journals.size(), 2u);
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[1], numbers[0] + 1);

  // A named fix that makes its blend deletes its journal; one with a fault keeps it.
  Fresh();
  TWSetDebugSwitchValue(19, 1);
  ASSERT_EQ(Round(1.0), 0);
  ASSERT_EQ(Fix("round_fix", &fault, &n), 0);
  EXPECT_EQ(fault, QZ_blend_fault_no_fault_c);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(Journals().empty());
  Fresh();
  TWSetDebugSwitchValue(19, 1);
  ASSERT_EQ(Round(50.0), 0);
  ASSERT_EQ(Fix("round_fix", &fault, &n), 0);
  EXPECT_EQ(fault, QZ_blend_fault_failed_c);
  EXPECT_EQ(Journals(), std::vector<std::string>{"round_fix.XML"});
  EXPECT_EQ(ApiName(), "");
}

}  // namespace

}  // namespace kernel_wrappers_blend_test
