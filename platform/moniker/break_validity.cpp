/*
 * Decides whether an edge can be broken by running it through a series of tests, cheap lookups
 * first and the geometric one last. Validity holds the whole rule and both public functions
 * forward to it. The geometric test takes the edge's midpoint, finds each face's outward normal
 * there and compares the two.
 */
#include "moniker/break_validity.h"

#include <qz/qz.h>

#include <cmath>

#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"

namespace {

// Faces meeting within this angle at the edge continue one another: the edge is no corner.
constexpr double kSmoothTolerance = 1e-11;

bool MidPoint(int edge, QZ_VECTOR_t *mid) {
  QZ_tag_t curve = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_INTERVAL_t interval{};
  if (QZ_EDGE_ask_oriented_curve(edge, &curve, &sense) || !curve || QZ_EDGE_find_interval(edge, &interval))
    return false;
  // Derivative order 0 asks for the position alone, so one vector is enough room for the result.
  return QZ_CURVE_eval(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, mid) == QZ_ERROR_no_errors;
}

// The face's outward unit normal at a point on it.
bool OutwardNormal(int face, const QZ_VECTOR_t &at, double out[3]) {
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  QZ_UV_t uv{};
  QZ_VECTOR_t p{}, normal{};
  if (QZ_FACE_ask_oriented_surf(face, &surf, &orientation) || !surf || QZ_SURF_parameterise_vector(surf, &at, &uv) ||
      QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &p, &normal))
    return false;
  const double length = std::sqrt(normal.coord[0] * normal.coord[0] + normal.coord[1] * normal.coord[1] +
                                  normal.coord[2] * normal.coord[2]);
  // A zero normal has no direction, and dividing by its length below would give values that are
  // not numbers.
  if (length == 0.0) return false;
  // The surface normal is turned round when the face is oriented against its surface, so that
  // normals of two faces can be compared.
  const double sign = orientation != QZ_LOGICAL_false ? 1.0 : -1.0;
  for (int i = 0; i < 3; ++i) out[i] = sign * normal.coord[i] / length;
  return true;
}

// An edge whose two faces meet tangentially there (normals one within the tolerance); an edge
// whose faces cannot be measured counts as smooth, so it is never broken.
bool IsSmooth(int edge, int faceA, int faceB) {
  QZ_VECTOR_t mid{};
  double a[3], b[3];
  if (!MidPoint(edge, &mid) || !OutwardNormal(faceA, mid, a) || !OutwardNormal(faceB, mid, b)) return true;
  const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  // For unit normals the length of the cross product is the sine of the angle between them.
  // Normals (0,0,1) and (1,0,0) give 1, a sharp edge.
  const double sine = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  // The sine is also 0 for opposite normals, as (0,0,1) and (0,0,-1), where the faces fold back on
  // each other. Their dot product of -1 keeps them from counting as smooth.
  return sine <= kSmoothTolerance && a[0] * b[0] + a[1] * b[1] + a[2] * b[2] > 0.0;
}

bool OnSheetMetalPart(int edge) {
  QZ_tag_t body = 0;
  int flag = 0;
  return QZ_EDGE_ask_body(edge, &body) == QZ_ERROR_no_errors && body && TWSMIsSheetMetalPart(body, &flag) && flag;
}

// *valid is cleared first, so each early return of 0 means "not valid". Only a null pointer or a
// failed thickness-face lookup gives an error code.
int Validity(int edge, int *valid) {
  if (!valid) return TW_E_INVALIDARG;
  *valid = 0;
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(edge, &klass) || klass != QZ_CLASS_edge) return 0;
  if (!OnSheetMetalPart(edge) || !TWVYIsLinearEdge(edge) || TWSMFindSheetMetalFace(edge)) return 0;
  int first = 0, second = 0;
  const int found = TWSMFindThicknessFaces(edge, &first, &second);
  if (found != 0) return TW_E_FAIL;
  // Both faces must exist, which rules out an edge with a single thickness face. The bend tests
  // need only a yes or no, hence the null attribute pointers.
  if (!first || !second || TWSMHasSMBendAttribute(first, nullptr) || TWSMHasSMBendAttribute(second, nullptr))
    return 0;
  if (IsSmooth(edge, first, second)) return 0;
  *valid = 1;
  return 0;
}

}  // namespace

// Both entry points share one rule, so a change in Validity reaches callers of either.
int KrMIsEdgeValidForBreak(int edge, int *valid) { return Validity(edge, valid); }

int KrMIsEdgeValidForBreakVersion2(int edge, int *valid) { return Validity(edge, valid); }
