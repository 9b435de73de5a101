/*
 * Gives the unit direction in which one of an edge's faces runs along it: the chord between the
 * edge's end points, turned round when the fin runs against the edge.
 */
#include "unfold/fin_direction.h"

#include <qz/qz.h>

#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/edge_face_geometry.h"

int TWSMGetFinDirectionOfEdgeOnFace(int edge, int face, double direction[3]) {
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) != 0) return 0;
  double start[3], end[3];
  QZ_logical_t withEdge = QZ_LOGICAL_true;
  if (!TW_EDGE_ask_end_points(edge, start, end) || QZ_FIN_is_positive(fin, &withEdge)) return 0;
  const double sign = withEdge ? 1.0 : -1.0;
  const double d[3] = {sign * (end[0] - start[0]), sign * (end[1] - start[1]), sign * (end[2] - start[2])};
  TWNormaliseVector(direction, d);
  return 1;
}
