// Small queries the bend-plug steps share: an edge's ends, a vertex's position, a snapped unit.
#pragma once

#include <qz/qz.h>

#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "math/tw_math.h"
#include "sheetmetal/axis_snapping.h"

namespace twplug {

// The edge's two vertices (0 for a missing one); false when the query fails.
inline bool Ends(int edge, int out[2]) {
  out[0] = out[1] = 0;
  return QZ_EDGE_ask_vertices(edge, out) == QZ_ERROR_no_errors;
}

inline int OtherEnd(const int ends[2], int vertex) { return ends[0] == vertex ? ends[1] : ends[0]; }

inline bool Position(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (TWGetVertexPoint(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

inline TWDirection3 SnappedUnit(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return d;
}

}  // namespace twplug
