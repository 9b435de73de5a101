#include "sheetmetal/bend_angle.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/face_edge_relations.h"

namespace {

// Picks a first edge and a second one not collinear with it from the candidates that pass the
// filter; a first edge found by an earlier pass is kept.
void PickTwoEdges(const std::vector<int> &candidates, int (*accept)(int), int *first, int *second) {
  for (int e : candidates) {
    if (!accept(e)) continue;
    if (!*first) {
      *first = e;
    } else if (e != *first && !TWSMAreLinearEdgesCollinear(e, *first)) {
      *second = e;
      return;
    }
  }
}

// The edges of the face's first loop when it is an outer loop, else all its edges.
std::vector<int> OuterLoopEdges(int face, const std::vector<int> &faceEdges) {
  TWKernelArray<int> loops;
  int n = 0;
  if (QZ_FACE_ask_loops(face, &n, loops.out()) || n < 1) return faceEdges;
  int type = 0;
  if (QZ_LOOP_ask_type(loops[0], &type) || (type != QZ_LOOP_type_outer_c && type != QZ_LOOP_type_likely_outer_c))
    return faceEdges;
  TWKernelArray<int> edges;
  int m = 0;
  if (QZ_LOOP_ask_edges(loops[0], &m, edges.out())) return faceEdges;
  return std::vector<int>(edges.get(), edges.get() + m);
}

}  // namespace

int TWSMFindBendAngle(int bend, double *angle) {
  if (!angle || !TWSMHasSMBendAttribute(bend, nullptr)) return TW_E_FAIL;
  int attribute = 0;
  if (!TWGetSMBendAttributeTag(bend, &attribute) || TWSMFABAttrGetBendAngle(&attribute, angle)) return TW_E_FAIL;
  if (std::fabs(*angle) > tw::kLinearTolerance) return TW_OK;

  int surface = 0;
  if (QZ_FACE_ask_surf(bend, &surface) || !TWIsEntityOfClass(surface, QZ_CLASS_cyl)) return TW_E_FAIL;
  QZ_CYL_sf_t cyl;
  if (QZ_CYL_ask(surface, &cyl)) return TW_E_FAIL;
  const TWPoint3 location = TWMathMakePoint(cyl.basis_set.location.coord[0], cyl.basis_set.location.coord[1],
                                            cyl.basis_set.location.coord[2]);
  const TWVector3 axis = TWMathMakeVector(cyl.basis_set.axis.coord[0], cyl.basis_set.axis.coord[1],
                                          cyl.basis_set.axis.coord[2]);

  TAG_LIST edgeList;
  if (!query_topology(bend, TWEdgeClass, &edgeList)) return TW_E_FAIL;
  const std::vector<int> faceEdges = edgeList.to_vector();
  int first = 0, second = 0;
  PickTwoEdges(faceEdges, TWSMIsMoldEdge, &first, &second);
  if (!second) PickTwoEdges(OuterLoopEdges(bend, faceEdges), TWVYIsLinearEdge, &first, &second);

  double swept = 0;
  if (first && second) {
    double s1[3], s2[3], e[3], f1[3], f2[3];
    if (!TW_EDGE_ask_end_points(first, s1, e) || !TW_EDGE_ask_end_points(second, s2, e)) return TW_E_FAIL;
    TWProjectPointOntoLine(TWMathMakePoint(s1[0], s1[1], s1[2]), location, axis, f1);
    TWProjectPointOntoLine(TWMathMakePoint(s2[0], s2[1], s2[2]), location, axis, f2);
    swept = TWMathAngle(TWMathMakeVector(s1[0] - f1[0], s1[1] - f1[1], s1[2] - f1[2]),
                        TWMathMakeVector(s2[0] - f2[0], s2[1] - f2[1], s2[2] - f2[2]));
    // The two edges' radial directions give the short way round; a face that spans more than half
    // a turn of its cylinder (a closed hem's loop) turns the long way.
    QZ_UVBOX_t span;
    if (QZ_FACE_find_uvbox(bend, &span)) return TW_E_FAIL;
    if (std::fabs(span.param[2] - span.param[0]) > tw::kPi + tw::kLinearTolerance) swept = 2 * tw::kPi - swept;
  } else {
    QZ_UVBOX_t box;
    if (QZ_SURF_ask_uvbox(surface, &box)) return TW_E_FAIL;
    swept = box.param[2] - box.param[0];
  }
  *angle = tw::kPi - swept;
  return TWSMFABAttrSetBendAngle(&attribute, *angle, 1) ? TW_E_FAIL : TW_OK;
}
