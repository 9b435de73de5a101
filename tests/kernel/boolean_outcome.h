// What an operation left of its bodies, as the tests that run one operation two ways compare it:
// each body's volume, counts, each face's origin, surface class, area and attribute values and
// the values on the edges that kept their tags; the boolean's status and tracking records.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <tuple>
#include <vector>

#include "kernel_fixtures.h"

namespace kbool {

// The faces and edges of the bodies, each marked with its own value, in the order marked.
struct Marked {
  std::vector<QZ_tag_t> faces, edges;
};
inline Marked MarkAll(const std::vector<QZ_tag_t> &bodies, QZ_tag_t mark) {
  Marked m;
  int value = 0;
  for (QZ_tag_t b : bodies) {
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, b)) m.faces.push_back(f), kbt::Put(f, mark, ++value);
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, b)) m.edges.push_back(e), kbt::Put(e, mark, ++value);
  }
  return m;
}

// Where an entity came from: its place among the marked ones, -1 when new.
inline int Origin(QZ_tag_t t, const std::vector<QZ_tag_t> &marked) {
  const auto at = std::find(marked.begin(), marked.end(), t);
  return at == marked.end() ? -1 : static_cast<int>(at - marked.begin());
}

struct Counts {
  size_t faces = 0, edges = 0, vertices = 0;
  bool operator==(const Counts &) const = default;
};
inline void PrintTo(const Counts &c, std::ostream *os) {
  *os << c.faces << " faces, " << c.edges << " edges, " << c.vertices << " vertices";
}
inline Counts CountsOf(QZ_tag_t body) {
  return {kfix::Ask(QZ_BODY_ask_faces, body).size(), kfix::Ask(QZ_BODY_ask_edges, body).size(),
          kfix::Ask(QZ_BODY_ask_vertices, body).size()};
}

// A face's area to 1e-6, exact enough to tell faces apart and loose enough for two ways of making them.
inline long long AreaKey(QZ_tag_t face) { return std::llround(kbt::Area(face) * 1e6); }

struct Signature {
  double volume = 0;
  Counts counts;
  std::vector<std::tuple<int, int, long long, std::vector<int>>> faces_seen;  // origin, surface class, area, marks
  std::vector<std::tuple<int, std::vector<int>>> edges_kept;                  // origin, marks
};

inline Signature SignatureOf(QZ_tag_t body, const Marked &before, QZ_tag_t mark) {
  Signature s;
  s.volume = kfix::Volume(body);
  s.counts = CountsOf(body);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    s.faces_seen.emplace_back(Origin(f, before.faces), ktest::SurfaceClass(f), AreaKey(f), kbt::Values(f, mark));
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body))
    if (const int origin = Origin(e, before.edges); origin >= 0) s.edges_kept.emplace_back(origin, kbt::Values(e, mark));
  std::sort(s.faces_seen.begin(), s.faces_seen.end());
  std::sort(s.edges_kept.begin(), s.edges_kept.end());
  return s;
}

inline void ExpectSame(const Signature &a, const Signature &b) {
  EXPECT_NEAR(a.volume, b.volume, 1e-9 * std::max(1.0, b.volume));
  EXPECT_EQ(a.counts, b.counts);
  EXPECT_EQ(a.faces_seen, b.faces_seen);
  EXPECT_EQ(a.edges_kept, b.edges_kept);
}

// Bodies in order, as a split returns its pieces.
inline void ExpectSame(const std::vector<Signature> &a, const std::vector<Signature> &b) {
  EXPECT_EQ(a.size(), b.size());
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    SCOPED_TRACE(testing::Message() << "body " << i);
    ExpectSame(a[i], b[i]);
  }
}

using Tracks = std::vector<std::tuple<int, int, int>>;  // kind, originals, products

// The records, sorted; frees them.
inline Tracks TracksOf(QZ_TOPOL_track_r_t *tracking) {
  Tracks out;
  for (int i = 0; i < tracking->n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &t = tracking->track_records[i];
    out.emplace_back(t.track, t.n_original_topols, t.n_product_topols);
  }
  std::sort(out.begin(), out.end());
  QZ_TOPOL_track_r_f(tracking);
  return out;
}

// The boolean's options, tracking on.
inline QZ_BODY_boolean_o_t Options(int function) {
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = function;
  o.tracking = QZ_LOGICAL_true;
  return o;
}

// The boolean run the general way or not, the failure point armed the given number of times;
// both switches are cleared after. Returns the call's error.
inline int Run(QZ_tag_t target, const std::vector<QZ_tag_t> &tools, const QZ_BODY_boolean_o_t &o, bool general,
               const char *fail_point, int fails, QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *r) {
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  for (int i = 0; i < fails; ++i) EXPECT_EQ(QZ_TEST_fail_next(fail_point, 1), 0);
  const int error = QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &o, tracking, r);
  QZ_TEST_clear_failures();
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  return error;
}

struct Outcome {
  int status = -1;
  Signature target;
  Tracks tracks;
};

// Reads the target after the boolean; frees the records.
inline Outcome Read(QZ_tag_t target, const Marked &before, QZ_tag_t mark, QZ_boolean_r_t *r,
                    QZ_TOPOL_track_r_t *tracking) {
  Outcome out;
  out.status = r->result;
  out.target = SignatureOf(target, before, mark);
  out.tracks = TracksOf(tracking);
  QZ_boolean_r_f(r);
  return out;
}

inline void ExpectSame(const Outcome &a, const Outcome &b) {
  EXPECT_EQ(a.status, b.status);
  ExpectSame(a.target, b.target);
  EXPECT_EQ(a.tracks, b.tracks);
}

// Deletes those of the bodies still alive, each once.
inline void DeleteAlive(std::vector<QZ_tag_t> bodies) {
  std::sort(bodies.begin(), bodies.end());
  bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
  for (QZ_tag_t b : bodies)
    if (kfix::Alive(b)) QZ_ENTITY_delete(1, &b);
}

}  // namespace kbool
