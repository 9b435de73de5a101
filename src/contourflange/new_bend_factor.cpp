/*
 * Writes a neutral factor on both faces of cylindrical bends once each bend is shown to have a
 * circular section, and mirrors the markers on a body's faces into a second set of index values.
 * The factor routine takes its faces from the caller's lists or from markers on the body. The
 * conversion has to run before the index collector can find what it writes, while the other
 * collector reads the original markers directly. A separate diagnostic dumps one edge's body with
 * a replay script. Nothing is kept between calls except the attributes on the kernel entities.
 */
#include "contourflange/new_bend_factor.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/common.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "base/kernel_array.h"
#include "contourflange/contour_flange_body.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "moniker/fab_accessors.h"
#include "os/os.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

// Each row pairs a face marker with the index value that mirrors it. The conversion tests every
// row against every face, so a face with two of the markers gets two puts, in this order.
constexpr struct {
  int marker, index;
} kMarks[] = {{TWSMCFSheetFace, TWSMCFIndexSheetFace},
              {TWSMCFThickenedFace, TWSMCFIndexThickenedFace},
              {kTWSMFlangeReferenceFallbackMarker, TWSMCFIndexStartFace},
              {TWSMCFEndFace, TWSMCFIndexEndFace},
              {TWSMTabCapMarker1, TWSMCFIndexStartCap},
              {TWSMTabCapMarker2, TWSMCFIndexEndCap}};

// A failed query reads as radius 0, so in a comparison of two faces the unreadable one never
// counts as the larger.
double Radius(int face) {
  double r = 0;
  return TWSMGetCylinderFaceRadius(face, &r) == 0 ? r : 0;
}

// The class asked for is that of the surface under the face. A failed query or a missing surface
// answers false, the same as a plane would.
bool IsCylinder(int face) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  return QZ_FACE_ask_surf(face, &surf) == QZ_ERROR_no_errors && surf &&
         QZ_ENTITY_ask_class(surf, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_cyl;
}

// A circular edge the bend shares with one of the caps: the bend has a section
// to measure.
bool HasCircularSection(int bend, const TAG_LIST &caps) {
  for (int i = 0; i < caps.count(); ++i) {
    TAG_LIST common;
    // A cap that does not touch the bend is passed over, and of several common edges only the
    // first is looked at.
    if (!TWSMGetCommonEdgesOfFaces(bend, caps[i], &common) || !common.count()) continue;
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    if (QZ_EDGE_ask_curve(common[0], &curve) == QZ_ERROR_no_errors && curve &&
        QZ_ENTITY_ask_class(curve, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_circle)
      return true;
  }
  return false;
}

// Without such an edge: the plane through the inner face's mid point square to
// its axis must cut the face in a circle.
bool HasCircularCut(int inner) {
  double mid[3], normal[3];
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  if (TWGetFaceMidPointAndNormal(inner, mid, normal) != 0 || QZ_FACE_ask_surf(inner, &surf) != QZ_ERROR_no_errors ||
      QZ_CYL_ask(surf, &cyl) != QZ_ERROR_no_errors)
    return false;
  const double *axis = cyl.basis_set.axis.coord;
  // Any direction square to the axis serves as the plane's reference.
  const double ref[3] = {std::fabs(axis[0]) < 0.9 ? 0.0 : -axis[1], std::fabs(axis[0]) < 0.9 ? -axis[2] : axis[0],
                         std::fabs(axis[0]) < 0.9 ? axis[1] : 0.0};
  // The switch at 0.9 keeps this length well away from zero for a unit axis. The axis (0,0,1)
  // gives the reference (0,-1,0), and (1,0,0) gives (0,1,0). Below 0.9 the length is at least
  // about 0.43, otherwise at least 0.9.
  const double n = std::sqrt(TWDotProductXYZ(ref, ref));
  const QZ_PLANE_sf_t sf{
      {{{mid[0], mid[1], mid[2]}}, {{axis[0], axis[1], axis[2]}}, {{ref[0] / n, ref[1] / n, ref[2] / n}}}};
  QZ_tag_t plane = 0;
  if (QZ_PLANE_create(&sf, &plane) != QZ_ERROR_no_errors) return false;
  int count = 0;
  TWKernelArray<QZ_tag_t> curves;
  TWKernelArray<QZ_INTERVAL_t> intervals;
  TWKernelArray<int> types;
  const bool cut = TW_QZ_FACE_intersect_surf(inner, plane, nullptr, &count, curves.out(), intervals.out(),
                                             types.out()) == QZ_ERROR_no_errors &&
                   count > 0;
  QZ_class_t klass = 0;
  // The first curve is read only when the cut found one, as the array is empty otherwise. The
  // answer is stored rather than returned so that the curves and the plane are deleted on every
  // path from here.
  const bool circle = cut && QZ_ENTITY_ask_class(curves[0], &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_circle;
  TWDeleteScratch(count, curves.get());  // scratch curves of the question
  TWDeleteScratch(plane);                // and its plane
  return circle;
}

int BodyFaces(int body, TWKernelArray<QZ_tag_t> *faces) {
  return QZ_BODY_ask_faces(body, faces->count_out(), faces->out()) == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}

}  // namespace

// Handles one bend at a time: pair it with its first face on the other layer, decide which of the
// two is inner, check the section, then write both. There is no rollback, so a failure at the
// third bend leaves the first two with the new factor.
int TWSMSetNeutralFactorOnNewBends(int body, double neutralFactor, const TAG_LIST *bendFaces,
                                   const TAG_LIST *capFaces) {
  TAG_LIST bends, caps;
  // The markers are read only when both lists are null. With one list given, the other stays empty
  // and the count test below ends the call with a failure.
  if (!bendFaces && !capFaces) {
    if (KrMSMFindAttributeWithThisId(body, TWSMCFSheetFace, &bends) < 0 ||
        KrMSMFindAttributeWithThisId(body, TWSMTabCapMarker1, &caps) < 0)
      return TW_E_FAIL;
  } else {
    if (bendFaces) bends = *bendFaces;
    if (capFaces) caps = *capFaces;
  }
  if (!bends.count() || !caps.count()) return TW_E_FAIL;
  for (int i = 0; i < bends.count(); ++i) {
    const int b = bends[i];
    // Null tags and faces without a bend attribute are passed over without an error, so the list
    // may hold walls as well as bends.
    if (!b || !TWSMHasSMBendAttribute(b, nullptr)) continue;
    TAG_LIST others;
    if (!TWSMGetOtherLayerFaces(b, &others).Success() || !others.count()) return TW_E_FAIL;
    const int c = others[0];
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(c, &klass) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // The entity on the other layer need not be a face. If it is not, the cylinder tests are left
    // out and the bend face itself is taken as the inner one.
    if (klass == QZ_CLASS_face) {
      if (!IsCylinder(b)) continue;  // not a cylinder: keeps the factor it has
      if (!IsCylinder(c)) return TW_E_FAIL;
    }
    // The smaller radius is the inner side: with 5 on the bend face and 3 on its partner the
    // partner is inner, with 3 and 5 the bend face is.
    const int inner = klass == QZ_CLASS_face && Radius(c) < Radius(b) ? c : b;
    // The plane cut builds scratch geometry, so it is tried only when no cap shares a circular
    // edge with the bend.
    if (!HasCircularSection(b, caps) && !HasCircularCut(inner)) return TW_E_FAIL;
    // Only a negative status stops the loop. If the second write fails, the first face already has
    // the new factor.
    if (const int st = TWSMSetSMNeutralFactor(b, neutralFactor); st < 0) return st;
    if (const int st = TWSMSetSMNeutralFactor(c, neutralFactor); st < 0) return st;
  }
  return TW_OK;
}

int TWSMConvertTemporaryMarksToIndexMarks(int body) {
  TWKernelArray<QZ_tag_t> faces;
  if (BodyFaces(body, &faces) != TW_OK) return TW_E_FAIL;
  // Here any non-zero status stops the walk, and faces handled earlier keep their index values.
  // Nothing in this loop takes the original markers off.
  for (QZ_tag_t face : faces.span())
    for (const auto &m : kMarks)
      if (TWSMHasTemporarySMAttributeValue(face, m.marker))
        if (const int st = TWSMPutTemporarySMIndexAttribute(face, m.index); st != 0) return st;
  return TW_OK;
}

int TWSMCollectFacesByTemporaryMark(int body, TAG_LIST *sheet, TAG_LIST *thickened, TAG_LIST *ends) {
  TWKernelArray<QZ_tag_t> faces;
  if (BodyFaces(body, &faces) != TW_OK) return TW_E_FAIL;
  // The tests are independent, so a face with several markers lands in several lists. The two end
  // markers share one test, which keeps such a face from being added twice. The lists are appended
  // to, not emptied first.
  for (QZ_tag_t face : faces.span()) {
    if (TWSMHasTemporarySMAttributeValue(face, TWSMCFSheetFace)) sheet->add(face);
    if (TWSMHasTemporarySMAttributeValue(face, TWSMCFThickenedFace)) thickened->add(face);
    if (TWSMHasTemporarySMAttributeValue(face, kTWSMFlangeReferenceFallbackMarker) ||
        TWSMHasTemporarySMAttributeValue(face, TWSMCFEndFace))
      ends->add(face);
  }
  return TW_OK;
}

int TWSMCollectFacesByIndexMark(int body, TAG_LIST *sheet, TAG_LIST *thickened, TAG_LIST *startCaps, TAG_LIST *endCaps,
                                TAG_LIST *ends) {
  TWKernelArray<QZ_tag_t> faces;
  if (BodyFaces(body, &faces) != TW_OK) return TW_E_FAIL;
  // The same walk over the index values, with the two caps kept in separate lists while start and
  // end faces still share one.
  for (QZ_tag_t face : faces.span()) {
    if (TWSMHasTemporarySMIndexAttributeValue(face, TWSMCFIndexSheetFace)) sheet->add(face);
    if (TWSMHasTemporarySMIndexAttributeValue(face, TWSMCFIndexThickenedFace)) thickened->add(face);
    if (TWSMHasTemporarySMIndexAttributeValue(face, TWSMCFIndexStartCap)) startCaps->add(face);
    if (TWSMHasTemporarySMIndexAttributeValue(face, TWSMCFIndexEndCap)) endCaps->add(face);
    if (TWSMHasTemporarySMIndexAttributeValue(face, TWSMCFIndexStartFace) ||
        TWSMHasTemporarySMIndexAttributeValue(face, TWSMCFIndexEndFace))
      ends->add(face);
  }
  return TW_OK;
}

int TWSMWriteFindIntervalReport(int edge) {
  QZ_tag_t body = 0;
  int identifier = 0;
  std::string base, transmitted, report;
  // All three paths are obtained before this function writes anything, so a failure here comes
  // ahead of the first output.
  if (QZ_EDGE_ask_body(edge, &body) != QZ_ERROR_no_errors || !body ||
      QZ_ENTITY_ask_identifier(edge, &identifier) != QZ_ERROR_no_errors ||
      !TWOsMakeTempFilePath("FindInterval", &base) || !TWOsMakeTempFilePath("FindInterval.brep", &transmitted) ||
      !TWOsMakeTempFilePath("FindInterval.rep", &report))
    return TW_E_FAIL;
  QZ_PART_transmit_o_t options{};
  options.o_t_version = 3;
  options.format = QZ_transmit_format_text_c;
  const QZ_tag_t parts[1] = {body};
  (void)QZ_PART_transmit(1, parts, transmitted.c_str(), &options);  // the report is written without it too
  // Stays 0 when neither file opens. When both do, the script's close result replaces the
  // report's.
  int closed = 0;
  if (FILE *rep = std::fopen(report.c_str(), "w")) {
    std::fprintf(rep, "TR # \n");
    std::fprintf(rep, "Edge identifier = %d\n", identifier);
    std::fprintf(rep, "Lisp file is in %s\n", base.c_str());
    closed = std::fclose(rep);
  }
  if (FILE *lsp = std::fopen(base.c_str(), "w")) {
    std::fprintf(lsp, "((redefine target body) receive \"FindInterval\")\n");
    // The replay finds the edge again by its identifier, the same number that the report prints.
    std::fprintf(lsp, "(setq tArcEdge (qz_part_find_entity_by_ident (element 1 (target ltag)) 'QZ_CLASS_edge %d))\n",
                 identifier);
    std::fprintf(lsp, "--  this call will succeed\n");
    std::fprintf(lsp, "(qz_edge_ask_geometry tArcEdge t)\n");
    std::fprintf(lsp, "-- this call will fail\n");
    std::fprintf(lsp, "(qz_edge_find_interval tArcEdge)\n");
    closed = std::fclose(lsp);
  }
  return closed;
}
