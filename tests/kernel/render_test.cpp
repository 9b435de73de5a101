// Hidden-line rendering through the graphical-output functions: which lines come out, their
// geometry, and their visible and hidden pieces, on a box, a cylinder and two boxes.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace render_test {

namespace {

struct Call {
  char what;  // 'o'pen, 'u'tput, 'c'lose
  int type;
  std::vector<QZ_tag_t> tags;
  std::vector<double> geom;
  std::vector<int> lntp;
};
std::vector<Call> g_calls;
int g_fail_after = -1;  // the callback sets -1011 on that call

void Record(char what, int type, int n_tags, const QZ_tag_t *tags, int n_geom, const double *geom, int n_lntp,
            const int *lntp, int *failure) {
  if (g_fail_after >= 0 && static_cast<int>(g_calls.size()) == g_fail_after) *failure = -1011;
  g_calls.push_back({what, type, std::vector<QZ_tag_t>(tags, tags + n_tags), std::vector<double>(geom, geom + n_geom),
                     std::vector<int>(lntp, lntp + n_lntp)});
}
void Open(int t, int n, const QZ_tag_t *g, int ng, const double *d, int nl, const int *l, int *f) {
  Record('o', t, n, g, ng, d, nl, l, f);
}
void Output(int t, int n, const QZ_tag_t *g, int ng, const double *d, int nl, const int *l, int *f) {
  Record('u', t, n, g, ng, d, nl, l, f);
}
void Close(int t, int n, const QZ_tag_t *g, int ng, const double *d, int nl, const int *l, int *f) {
  Record('c', t, n, g, ng, d, nl, l, f);
}

// One rendered line: its geometry output and its visibility output.
struct Line {
  int type = 0;
  QZ_tag_t tag = 0;
  std::vector<double> geom;
  int kind = 0;
  std::vector<double> points;
  std::vector<int> vis;  // first half
  bool All(int v) const {
    for (int x : vis)
      if (x != v) return false;
    return true;
  }
  bool Any(int v) const {
    for (int x : vis)
      if (x == v) return true;
    return false;
  }
};

class KernelRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QZ_SESSION_ask_callbacks(&saved_), 0);
    QZ_SESSION_callbacks_t cb{Open, Output, Close};
    ASSERT_EQ(QZ_SESSION_register_callbacks(&cb), 0);
    g_calls.clear();
    g_fail_after = -1;
  }
  void TearDown() override { QZ_SESSION_register_callbacks(&saved_); }

  static QZ_tag_t View(double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    QZ_VECTOR_t d{{x / l, y / l, z / l}};
    QZ_tag_t t = 0;
    EXPECT_EQ(QZ_VECTOR_make_view_transf(&d, &t), 0);
    return t;
  }
  // The lines of the stream, checking that it nests: entity open, lines (open, geometry,
  // visibility, close), entity close.
  static std::vector<Line> Lines() {
    std::vector<Line> out;
    int depth = 0;
    for (size_t i = 0; i < g_calls.size(); ++i) {
      const Call &c = g_calls[i];
      if (c.type == QZ_render_segment_entity_c) {
        depth += c.what == 'o' ? 1 : -1;
        EXPECT_TRUE(depth == 0 || depth == 1);
        continue;
      }
      if (c.what != 'o') continue;
      EXPECT_EQ(depth, 1);
      EXPECT_LE(i + 3, g_calls.size() - 1);
      const Call &g = g_calls[i + 1], &v = g_calls[i + 2], &cl = g_calls[i + 3];
      EXPECT_EQ(g.what, 'u');
      EXPECT_EQ(v.type, QZ_render_segment_visibility_c);
      EXPECT_EQ(cl.what, 'c');
      Line l;
      l.type = c.type;
      l.tag = c.tags.at(0);
      l.geom = g.geom;
      l.kind = g.lntp.size() > 1 ? g.lntp[1] : 0;
      l.points = v.geom;
      const size_t n = v.lntp.size() / 2;
      EXPECT_EQ(v.geom.size(), 3 * (n + 1));
      l.vis.assign(v.lntp.begin(), v.lntp.begin() + n);
      for (size_t k = 0; k < n; ++k) EXPECT_EQ(v.lntp[k], v.lntp[n + k]);
      out.push_back(l);
      i += 3;
    }
    EXPECT_EQ(depth, 0);
    return out;
  }

  QZ_SESSION_callbacks_t saved_{};
};

double Length3001(const Line &l) {
  return std::hypot(l.geom[3] - l.geom[0], l.geom[4] - l.geom[1], l.geom[5] - l.geom[2]);
}

// A 10 x 20 x 30 box seen from its (+x, +y, +z) side: the three edges at the far corner
// (-5, -10, 0) are hidden by the box itself, the other nine visible, all straight.
TEST_F(KernelRender, BoxFromACornerHidesTheThreeFarEdges) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const QZ_tag_t view = View(-1, -2, -3);
  ASSERT_EQ(QZ_TOPOL_render_line(1, &box, nullptr, view, nullptr), 0);
  ASSERT_GE(g_calls.size(), 2u);
  EXPECT_EQ(g_calls.front().tags, std::vector<QZ_tag_t>{box});
  EXPECT_EQ(g_calls.front().lntp, std::vector<int>{1});
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 12u);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, box);
  std::vector<double> hidden;
  int visible = 0;
  for (const Line &l : lines) {
    EXPECT_EQ(l.type, QZ_render_segment_edge_c);
    EXPECT_TRUE(kbt::Contains(edges, l.tag));
    ASSERT_EQ(l.kind, QZ_render_line_straight_c);
    ASSERT_EQ(l.geom.size(), 6u);
    if (l.All(QZ_render_visible_c)) ++visible;
    if (l.All(QZ_render_hidden_by_self_c)) hidden.push_back(Length3001(l));
  }
  EXPECT_EQ(visible, 9);
  std::sort(hidden.begin(), hidden.end());
  ASSERT_EQ(hidden.size(), 3u);
  EXPECT_NEAR(hidden[0], 10, 1e-9);
  EXPECT_NEAR(hidden[1], 20, 1e-9);
  EXPECT_NEAR(hidden[2], 30, 1e-9);
  QZ_tag_t all[] = {box, view};
  QZ_ENTITY_delete(2, all);
}

// A box moved by (100, 0, 0) is drawn where it lies, and a transform given with it moves it once
// more: its lines span x 95..105 (then y 40..60 when drawn moved by (0, 50, 0)).
TEST_F(KernelRender, AMovedBodyIsDrawnWhereItLies) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  QZ_tag_t move = 0, shift = 0;
  QZ_VECTOR_t d{{100, 0, 0}}, d2{{0, 50, 0}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&d, &move), 0);
  ASSERT_EQ(QZ_BODY_transform(box, move, 1e-8), 0);
  ASSERT_EQ(QZ_TRANSF_create_translation(&d2, &shift), 0);
  const QZ_tag_t view = View(-1, -2, -3);
  for (const QZ_tag_t *transf : std::vector<const QZ_tag_t *>{nullptr, &shift}) {
    g_calls.clear();
    ASSERT_EQ(QZ_TOPOL_render_line(1, &box, transf, view, nullptr), 0);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 12u);
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const Line &l : lines)
      for (size_t k = 0; k + 2 < l.geom.size(); k += 3)
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], l.geom[k + a]), hi[a] = std::max(hi[a], l.geom[k + a]);
    const double dy = transf ? 50 : 0;
    EXPECT_NEAR(lo[0], 95, 1e-9);
    EXPECT_NEAR(hi[0], 105, 1e-9);
    EXPECT_NEAR(lo[1], dy - 10, 1e-9);
    EXPECT_NEAR(hi[1], dy + 10, 1e-9);
    EXPECT_NEAR(lo[2], 0, 1e-9);
    EXPECT_NEAR(hi[2], 30, 1e-9);
  }
  QZ_tag_t all[] = {box, view, move, shift};
  QZ_ENTITY_delete(4, all);
}

// A cylinder r 5 along z, 0..20, seen along +x: the circles are half visible, divided where
// x = 0; the two outlines of the side face are the lines y = +-5,
// x = 0, visible over the whole height.
TEST_F(KernelRender, CylinderFromTheSideHasTwoOutlines) {
  const QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  const QZ_tag_t view = View(1, 0, 0);
  ASSERT_EQ(QZ_TOPOL_render_line(1, &cyl, nullptr, view, nullptr), 0);
  const auto lines = Lines();
  int circles = 0, outlines = 0, others = 0;
  for (const Line &l : lines) {

    if (l.type == QZ_render_segment_outline_c) {
      ++outlines;
      EXPECT_EQ(l.kind, QZ_render_line_straight_c);
      EXPECT_TRUE(l.All(QZ_render_visible_c));
      EXPECT_NEAR(Length3001(l), 20, 1e-6);
      EXPECT_NEAR(l.geom[0], 0, 1e-6);
      EXPECT_NEAR(std::fabs(l.geom[1]), 5, 1e-6);
      QZ_class_t cls = 0;
      ASSERT_EQ(QZ_ENTITY_ask_class(l.tag, &cls), 0);
      EXPECT_EQ(cls, QZ_CLASS_face);
    } else if (l.kind == QZ_render_line_circle_c) {
      ++circles;
      ASSERT_EQ(l.geom.size(), 7u);
      EXPECT_NEAR(l.geom[6], 5, 1e-9);
      EXPECT_TRUE(l.Any(QZ_render_visible_c));
      EXPECT_TRUE(l.Any(QZ_render_hidden_by_self_c));
      // Pieces change visibility only where the circle turns out of sight, at x = 0.
      for (size_t k = 1; k < l.vis.size(); ++k)
        if (l.vis[k] != l.vis[k - 1]) { EXPECT_NEAR(l.points[3 * k], 0, 1e-6); }
      for (size_t k = 0; k < l.vis.size(); ++k) {
        const double mid_x = 0.5 * (l.points[3 * k] + l.points[3 * k + 3]);
        if (std::fabs(mid_x) > 1e-3) { EXPECT_EQ(l.vis[k] == QZ_render_visible_c, mid_x < 0) << k; }
      }
    } else {
      ++others;
    }
  }
  EXPECT_EQ(circles, 2);
  EXPECT_EQ(outlines, 2);
  EXPECT_EQ(others, 0);  // the kernel's cylinder has no seam edge
  QZ_tag_t all[] = {cyl, view};
  QZ_ENTITY_delete(2, all);
}

// A small block behind a large one, seen from the front: the small block's edges are hidden by
// the other body (1022), never by itself alone; the transform moves the second body.
TEST_F(KernelRender, ABodyBehindAnotherIsHiddenByTheOther) {
  const QZ_tag_t big = kbt::Block(40, 2, 40, 0, 0, 0);
  const QZ_tag_t small = kbt::Block(4, 4, 4, 0, 0, 0);
  QZ_VECTOR_t shift{{0, 20, 10}};
  QZ_tag_t move = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
  const QZ_tag_t view = View(0, 1, 0);  // the eye on the -y side
  const QZ_tag_t bodies[] = {big, small}, transfs[] = {0, move};
  ASSERT_EQ(QZ_TOPOL_render_line(2, bodies, transfs, view, nullptr), 0);
  const auto small_edges = kfix::Ask(QZ_BODY_ask_edges, small);
  int by_other = 0, by_self = 0, lines = 0;
  for (const Line &l : Lines()) {
    if (!kbt::Contains(small_edges, l.tag)) continue;
    ++lines;
    EXPECT_FALSE(l.Any(QZ_render_visible_c));
    EXPECT_GT(l.points[1], 17.9);  // moved by the transform
    const bool front = l.points[1] < 18.1 && l.points[4] < 18.1;  // on the face y = 18
    const bool back = l.points[1] > 21.9 && l.points[4] > 21.9;
    if (front) by_other += l.All(QZ_render_hidden_by_other_c);
    if (back) by_self += l.All(QZ_render_hidden_by_self_c);
  }
  EXPECT_EQ(lines, 12);
  EXPECT_EQ(by_other, 4);  // the front face would be seen but for the large block
  EXPECT_EQ(by_self, 4);   // the back face is behind the small block's own front
  QZ_tag_t all[] = {big, small, move, view};
  QZ_ENTITY_delete(4, all);
}

TEST_F(KernelRender, RefusalsAndFailingOutput) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t view = View(0, 0, -1);
  EXPECT_EQ(QZ_TOPOL_render_line(0, nullptr, nullptr, view, nullptr), 0);
  EXPECT_TRUE(g_calls.empty());
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, box)[0];
  EXPECT_EQ(QZ_TOPOL_render_line(1, &face, nullptr, view, nullptr), QZ_ERROR_wrong_class);
  const QZ_tag_t dead = 999;
  EXPECT_EQ(QZ_TOPOL_render_line(1, &dead, nullptr, view, nullptr), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_TOPOL_render_line(1, &box, nullptr, box, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_TOPOL_render_line(-1, &box, nullptr, view, nullptr), QZ_ERROR_bad_argument);
  EXPECT_TRUE(g_calls.empty());
  g_fail_after = 3;
  EXPECT_EQ(QZ_TOPOL_render_line(1, &box, nullptr, view, nullptr), QZ_ERROR_memory_full);
  EXPECT_EQ(g_calls.size(), 4u);  // nothing after the failing call
  QZ_SESSION_callbacks_t none{nullptr, nullptr, nullptr};
  ASSERT_EQ(QZ_SESSION_register_callbacks(&none), 0);
  EXPECT_EQ(QZ_TOPOL_render_line(1, &box, nullptr, view, nullptr), QZ_ERROR_bad_argument);
  QZ_SESSION_callbacks_t back{};
  ASSERT_EQ(QZ_SESSION_ask_callbacks(&back), 0);
  EXPECT_EQ(back.go_open_segment, nullptr);
  QZ_tag_t all[] = {box, view};
  QZ_ENTITY_delete(2, all);
}

}  // namespace

}  // namespace render_test
