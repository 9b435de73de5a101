// Strips for the cut of a new bend out of the tab: lines imprinted on it, the bottom face that
// holds a point, and the cut's arguments for the tab's side face.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>

#include "bend_tab.h"
#include "flange/new_bend_split.h"
#include "kernel_fixtures.h"

namespace bendtab {

// Imprints the straight segment from p to q on the body.
inline void ImprintSegment(QZ_tag_t body, std::array<double, 3> p, std::array<double, 3> q) {
  const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const QZ_tag_t line = kbt::Line(p[0], p[1], p[2], d[0] / l, d[1] / l, d[2] / l);
  int ne = 0, nf = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  ASSERT_EQ(QZ_BODY_imprint_curve(body, line, 0, l, &ne, &edges, &nf, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
}

// The face of the body in the plane z = height that holds the point (x, y).
inline QZ_tag_t FaceAtHeight(QZ_tag_t body, double height, double x, double y) {
  const QZ_VECTOR_t p{{x, y, height}};
  for (QZ_tag_t face : kbt::FacesAt(body, 2, height)) {
    QZ_FACE_contains_vectors_o_t options{2, 0.0};
    QZ_tag_t *where = nullptr;
    EXPECT_EQ(QZ_FACE_contains_vectors(face, &options, 1, &p, &where), 0);
    const bool inside = where && where[0] == face;
    QZ_MEMORY_free(where);
    if (inside) return face;
  }
  return 0;
}

// The bottom face (z = 0) of the body that holds the point.
inline QZ_tag_t BottomFaceAt(QZ_tag_t body, double x, double y) { return FaceAtHeight(body, 0, x, y); }

// The top face (z = 2, the tab's thickness) of the body that holds the point.
inline QZ_tag_t TopFaceAt(QZ_tag_t body, double x, double y) { return FaceAtHeight(body, 2, x, y); }

inline TWSMSplitArgs SplitArgs(const Tab &t, QZ_tag_t bendFace, QZ_tag_t cutFace, int *body) {
  TWSMSplitArgs a{};
  a.sideFace = t.side;
  a.bendFace = bendFace;
  a.cutFace = cutFace;
  a.thickness = 2;
  a.baseDirection = {1, 0, 0};
  a.partBody = t.body;
  a.segmentId1 = 7;
  a.segmentId2 = 9;
  a.featureType = 23;
  a.computeVersion = 4;
  a.body = body;
  return a;
}

}  // namespace bendtab
