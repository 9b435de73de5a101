#include "flatpattern/bend_edge_treatments.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "unfold/other_layer_faces.h"

namespace {

constexpr double kSquareAngleGap = 1e-4;  // this close to a right angle is square
constexpr double kAngleSpread = 0.1;      // a neighbour turning more along the edge is not treated

enum class EdgeVerdict { Skip, Leaning, Failed };

double Angle(const double a[3], const double b[3]) {
  return TWMathAngle(TWMathMakeVector(a[0], a[1], a[2]), TWMathMakeVector(b[0], b[1], b[2]));
}

// Whether the edge of the face meets a neighbour that leans towards the face.
EdgeVerdict Classify(int face, int edge, int twin) {
  const int neighbour = TWSMGetOtherFaceOfEdge(edge, face);
  int role = 0;
  if (!neighbour || TWSMHasSMLayerFaceAttribute(neighbour, nullptr) || TWSMHasCloseCornerAttribute(neighbour, &role))
    return EdgeVerdict::Skip;
  int surface = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(neighbour, &surface) || QZ_ENTITY_ask_class(surface, &klass)) return EdgeVerdict::Failed;
  if (klass == QZ_CLASS_cyl && twin && TWSMIsFaceOfEntity(twin, neighbour)) return EdgeVerdict::Skip;

  int curve = 0;
  QZ_class_t curveClass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &curveClass, ends, &interval, &sense))
    return EdgeVerdict::Failed;
  // A closed edge without vertex points is measured at its curve's ends.
  TWPoint3 vs, ve;
  const bool vertices = TWSMGetEdgeVertexPoints(edge, &vs, &ve);
  const double s[3] = {vertices ? vs.x : ends[0].coord[0], vertices ? vs.y : ends[0].coord[1],
                       vertices ? vs.z : ends[0].coord[2]};
  const double e[3] = {vertices ? ve.x : ends[1].coord[0], vertices ? ve.y : ends[1].coord[1],
                       vertices ? ve.z : ends[1].coord[2]};
  double nS[3], nE[3], mS[3], mE[3];
  if (!TWGetFaceNormalAtPoint(face, s, nS) || !TWGetFaceNormalAtPoint(face, e, nE) ||
      !TWGetFaceNormalAtPoint(neighbour, s, mS) || !TWGetFaceNormalAtPoint(neighbour, e, mE))
    return EdgeVerdict::Failed;
  const double a1 = Angle(nS, mS), a2 = Angle(nE, mE);
  const double right = tw::kPi / 2;
  if (std::fabs(right - a1) < kSquareAngleGap || std::fabs(right - a2) < kSquareAngleGap || a1 > right ||
      a2 > right || std::fabs(a1 - a2) > kAngleSpread)
    return EdgeVerdict::Skip;
  return EdgeVerdict::Leaning;
}

// 1 when no edge is left to treat, 0 when one is or a query failed.
int NothingToTreat(int face) {
  int count = 0;
  TWKernelArray<int> edges;
  TWKernelArray<double> distances, angles;
  const int ok = TWSMAnalyseFlatFaceBendEdges(face, &count, edges.out(), distances.out(), angles.out());
  return ok && count == 0;
}

}  // namespace

int TWSMAnalyseFlatFaceBendEdges(int face, int *count, int **edges, double **distances, double **angles) {
  if (!count || !edges || !distances || !angles) return 0;
  *count = 0;
  *edges = nullptr;
  *distances = *angles = nullptr;
  int props = 0;
  if (TWSMGetSMProps(face, &props) < 0) return 1;
  TAG_LIST faceEdges;
  if (!query_topology(face, TWEdgeClass, &faceEdges)) return 0;
  int twin = 0;
  // Without a twin no cylindrical neighbour can be the twin's: the test below simply finds none.
  if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0) twin = 0;
  for (int e : faceEdges.to_vector()) {
    const EdgeVerdict v = Classify(face, e, twin);
    // A leaning neighbour needs its cross-section measured, which is not built yet.
    if (v != EdgeVerdict::Skip) return 0;
  }
  return 1;
}

int TWSMExtendFlatBodyAtBendEdges(int body, int face, TWTagPairArray *) {
  int first = 0;
  if (QZ_BODY_ask_first_face(body, &first) || !first) return TW_E_FAIL;
  return NothingToTreat(face) ? TW_OK : TW_E_FAIL;
}

int TWSMChamferFlatFaceBendEdges(int face, int, int, int *, int *, TWTagPairArray *) {
  int props = 0;
  if (TWSMGetSMProps(face, &props) < 0 || !NothingToTreat(face)) return TW_E_FAIL;
  int twin = 0;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(face, &twin); status < 0) return status;
  return !twin || NothingToTreat(twin) ? TW_OK : TW_E_FAIL;
}
