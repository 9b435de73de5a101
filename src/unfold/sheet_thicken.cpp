#include "unfold/sheet_thicken.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/curve_simplify.h"
#include "sheetmetal/marker_attributes.h"
#include "unfold/transform_walk.h"

namespace {

// The thicken works to this fitting tolerance; the module values compare, they do not fit.
constexpr double kPlainTolerance = 1e-7;
constexpr double kCurvedTolerance = tw::kKernelFitTolerance;  // curved sheets need a looser fitting tolerance than plain ones

// The tracked pairs of one thickening, released with the kernel's free.
struct Tracking {
  int count = 0;
  TWKernelArray<int> sources, products;
};

// Marks the two layer faces and hands each boundary edge's marker on to the faces swept from
// it; edges marked as refolded plug edges keep theirs.
int MarkThickenedSheet(const Tracking &t, int firstFace, int *oppositeFace) {
  if (KrMSMPutAttribute(firstFace, kTWSMFillLayerMarker2)) return TW_E_FAIL;
  int opposite = 0;
  for (int i = 0; i < t.count && !opposite; ++i)
    if (t.sources[i] == firstFace) opposite = t.products[i];
  if (oppositeFace) *oppositeFace = opposite;
  if (!opposite || KrMSMPutAttribute(opposite, kTWSMFillLayerMarker1)) return TW_E_FAIL;

  for (int i = 0; i < t.count; ++i) {
    const int edge = t.sources[i];
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(edge, &klass)) return TW_E_FAIL;
    if (klass != QZ_CLASS_edge) continue;
    int value = 0;
    if (!KrMSMGetAttribute(edge, &value)) value = 0;
    if (value && value != kTWSMRefoldedPlugEdgeMarker && value != kTWSMRefoldedPlugNeighbourMarker &&
        (KrMSMRemoveAttribute(edge) || KrMSMRemoveAttribute(t.products[i])))
      return TW_E_FAIL;
    TWKernelArray<int> faces;
    int n = 0;
    if (QZ_EDGE_ask_faces(edge, &n, faces.out())) return TW_E_FAIL;
    for (int f = 0; f < n; ++f)
      if (!KrMSMHasAttributeValue(faces[f], kTWSMFillLayerMarker2) && KrMSMPutAttribute(faces[f], value))
        return TW_E_FAIL;
  }
  return TW_OK;
}

int Thicken(int sheet, double thickness, double tolerance, int thickenVersion, Tracking *t) {
  return TW_QZ_BODY_thicken_by_version(sheet, 0.0, thickness, tolerance, 0, thickenVersion, &t->count,
                                       t->sources.out(), t->products.out());
}

}  // namespace

int TWSMGetSheetThickenTolerance(int face, double thickness, double *tolerance) {
  int surface = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surface) || !surface || QZ_ENTITY_ask_class(surface, &klass)) return TW_E_FAIL;
  if (klass == QZ_CLASS_cyl) {
    QZ_CYL_sf_t cyl;
    if (QZ_CYL_ask(surface, &cyl)) return TW_E_FAIL;
    // cylinder radius minus thickness below this: tight
    *tolerance = cyl.radius - thickness >= tw::kPointTolerance ? kCurvedTolerance : kPlainTolerance;
  } else {
    *tolerance = klass == QZ_CLASS_cone ? kCurvedTolerance : kPlainTolerance;
  }
  return TW_OK;
}

PartOutcome TWSMThickenSheetToSolid(PartOutcome *outcome, int *sheet, double thickness, int featureType,
                                    unsigned computeVersion, int *firstFace, int *oppositeFace) {
  if (!sheet || !*sheet) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  const int body = *sheet;
  int face = 0;
  if (QZ_BODY_ask_first_face(body, &face) || !face) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  if (firstFace) *firstFace = face;

  // The mark comes before the simplification so that a failure leaves the sheet untouched.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  const auto finish = [&](int status) {
    if (!status) mark.Commit();  // a failure takes the body back to the sheet it was
    return TWSMFinishOutcome(outcome, status);
  };

  TWKernelArray<int> simplified;
  int nSimplified = 0;
  double tolerance = 0;
  if (QZ_BODY_simplify_geom(body, QZ_LOGICAL_true, &nSimplified, simplified.out()) ||
      TWSMGetSheetThickenTolerance(face, thickness, &tolerance))
    return finish(TW_E_FAIL);

  const int thickenVersion = TWGetThickenVersionForFeature(&featureType, &computeVersion, 0);
  Tracking t;
  if (Thicken(body, thickness, tolerance, thickenVersion, &t)) {
    Tracking retry;
    if (mark.GoBack() != QZ_ERROR_no_errors || Thicken(body, thickness, tw::kPointTolerance, thickenVersion, &retry))
      return finish(TW_E_FAIL);
    t.count = retry.count;
    std::swap(t.sources, retry.sources);
    std::swap(t.products, retry.products);
  }
  TWSMResetSimpleEdgePrecision(body);
  return finish(MarkThickenedSheet(t, face, oppositeFace));
}

void TWSMResetSimpleEdgePrecision(int body) {
  TWKernelArray<int> edges;
  int n = 0;
  if (QZ_BODY_ask_edges(body, &n, edges.out())) return;
  for (int i = 0; i < n; ++i) {
    if (!TWSMIsSimpleEdgeCurve(edges[i])) continue;
    int state = QZ_reset_prec_ok_c;
    // A precision the kernel cannot reset only leaves the edge as tolerant as it was.
    (void)QZ_EDGE_reset_precision(edges[i], &state);
  }
}

bool TWSMIsSimpleEdgeCurve(int edge) {
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) || !curve) return false;
  if (klass == QZ_CLASS_line || klass == QZ_CLASS_circle || klass == QZ_CLASS_ellipse) return true;
  CTWScratchBody simple;  // only the answer matters here
  return KrMSimplifyCurveToLineOrCircle(curve, interval.value, simple.Out());
}
