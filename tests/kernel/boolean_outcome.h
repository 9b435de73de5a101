// What a boolean left of its target, as the tests that run one boolean two ways compare it:
// status, volume, counts, each face's origin, surface class, area and attribute values, the
// values on the edges that kept their tags, and the tracking records.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "kernel_fixtures.h"

namespace kbool {

struct Outcome {
  int status = -1;
  double volume = 0;
  size_t faces = 0, edges = 0, vertices = 0;
  std::vector<std::tuple<int, int, long long, std::vector<int>>> faces_seen;  // origin, surface class, area, marks
  std::vector<std::tuple<int, std::vector<int>>> edges_kept;                  // origin, marks
  std::vector<std::tuple<int, int, int>> tracks;                              // kind, originals, products
};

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

// Reads the target after the boolean; frees the records.
inline Outcome Read(QZ_tag_t target, const Marked &before, QZ_tag_t mark, QZ_boolean_r_t *r,
                    QZ_TOPOL_track_r_t *tracking) {
  Outcome out;
  out.status = r->result;
  out.volume = kfix::Volume(target);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, target), edges = kfix::Ask(QZ_BODY_ask_edges, target);
  out.faces = faces.size();
  out.edges = edges.size();
  out.vertices = kfix::Ask(QZ_BODY_ask_vertices, target).size();
  for (QZ_tag_t f : faces)
    out.faces_seen.emplace_back(Origin(f, before.faces), ktest::SurfaceClass(f), std::llround(kbt::Area(f) * 1e6),
                                kbt::Values(f, mark));
  for (QZ_tag_t e : edges)
    if (const int origin = Origin(e, before.edges); origin >= 0) out.edges_kept.emplace_back(origin, kbt::Values(e, mark));
  for (int i = 0; i < tracking->n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &t = tracking->track_records[i];
    out.tracks.emplace_back(t.track, t.n_original_topols, t.n_product_topols);
  }
  std::sort(out.faces_seen.begin(), out.faces_seen.end());
  std::sort(out.edges_kept.begin(), out.edges_kept.end());
  std::sort(out.tracks.begin(), out.tracks.end());
  QZ_TOPOL_track_r_f(tracking);
  QZ_boolean_r_f(r);
  return out;
}

inline void ExpectSame(const Outcome &a, const Outcome &b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_NEAR(a.volume, b.volume, 1e-9 * b.volume);
  EXPECT_EQ(a.faces, b.faces);
  EXPECT_EQ(a.edges, b.edges);
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.faces_seen, b.faces_seen);
  EXPECT_EQ(a.edges_kept, b.edges_kept);
  EXPECT_EQ(a.tracks, b.tracks);
}

}  // namespace kbool
