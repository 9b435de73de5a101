/*
 * Works on a private copy of the profile wire: shifts it, closes it into a sheet, sweeps that
 * sheet through the thickness, then marks and pairs the two caps. A scratch guard owns the body of
 * the current stage, so a failed step deletes it, and only the last step hands it to the caller.
 * The marker put on the closing edge before the sweep is what finds the attaching face after it.
 * The measuring functions only read the model and leave every body as it was.
 */
#include "flange/flange_plate.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "flange/bulge_profiles.h"
#include "sheetmetal/section_solid.h"
#include "base/tw_vectors.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"

using flangetools::Unit;

namespace {

constexpr int kNotEdgeFaceOrBody = 10;

// The shift of the profile copy for the plate's position code.
TWVector3 PositionShift(int positionCode, const TWVector3 &profileNormal, const TWVector3 &sideNormal, double thickness,
                        double bendAngle, double setback) {
  if (positionCode == 1) return -thickness * profileNormal;
  if (positionCode != 9) return {};
  // With thickness 2, setback 5 and a bend of 60 degrees, a is 30 degrees and f = 5 - 2 * (1.155 +
  // 0.577) = 1.536. The shift is then 1.536 * sin(120) = 1.330 along the profile normal. At 120
  // degrees a is -30 degrees, f = 5 - 2 * (1.155 - 0.577) = 3.845, and the shift runs along the
  // side normal instead. A right angle takes the second branch, with f = setback - thickness.
  const double a = M_PI / 2 - bendAngle;
  const double f = setback - (thickness / std::cos(a) + thickness * std::tan(a));
  if (bendAngle < M_PI / 2) return (f * std::sin(M_PI - bendAngle)) * profileNormal;
  return f * sideNormal;
}

int Translate(int body, const TWVector3 &shift) {
  // The exact comparison is enough, because a position code without a shift yields an exact zero
  // vector; the copy then stays where it is.
  if (TWLength(shift) == 0.0) return TW_OK;
  const QZ_VECTOR_t v = TWToKernel(shift);
  CTWScratchEntity transf;
  if (QZ_TRANSF_create_translation(&v, transf.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  return QZ_BODY_transform(body, transf.Get(), tw::kLinearTolerance) == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}

}  // namespace

int TWFindExtremeOfEntity(const double direction1[3], const double direction2[3], const double direction3[3],
                          int entity, double point[3], int *topology) {
  QZ_class_t klass = 0;
  const int err = QZ_ENTITY_ask_class(entity, &klass);
  if (err) return err;
  const QZ_VECTOR_t d1 = TWToKernel(TWVectorFrom(direction1)), d2 = TWToKernel(TWVectorFrom(direction2)),
                    d3 = TWToKernel(TWVectorFrom(direction3));
  QZ_VECTOR_t p{};
  QZ_tag_t topol = 0;
  // Stays in force when the class is none of the three below, so no search runs and the outputs
  // keep their values.
  int status = kNotEdgeFaceOrBody;
  if (klass == QZ_CLASS_edge) status = QZ_EDGE_find_extreme(entity, &d1, &d2, &d3, &p, &topol);
  else if (klass == QZ_CLASS_face) status = QZ_FACE_find_extreme(entity, &d1, &d2, &d3, &p, &topol);
  else if (klass == QZ_CLASS_body) status = QZ_BODY_find_extreme(entity, &d1, &d2, &d3, &p, &topol);
  // On failure the point and the topology are left as the caller set them, so a default put there
  // beforehand survives.
  if (status == QZ_ERROR_no_errors) {
    TWWrite(TWPointFrom(p), point);
    *topology = topol;
  }
  return status;
}

bool TWSMMeasureProfileGap(int edge, int sideFace, int profileWire, double *gap) {
  // A gap of 0 is also a genuine result, so the caller must test the returned bool and not the
  // value.
  if (!gap) return false;
  *gap = 0.0;
  if (!edge || !profileWire) return false;
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, sideFace, &fin) != 0) return false;
  QZ_tag_t curve = 0;
  QZ_class_t curveClass = 0;
  QZ_VECTOR_t ends[2]{};
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_FIN_ask_geometry(fin, QZ_LOGICAL_false, &curve, &curveClass, ends, &interval, &sense)) return false;
  TWPoint3 origin = TWPointFrom(ends[0]);
  TWVector3 t = Unit(TWPointFrom(ends[1]) - TWPointFrom(ends[0]));
  // Origin and direction change together, so t still points from the origin towards the other end
  // of the edge.
  if (!sense) origin = TWPointFrom(ends[1]), t = -t;

  QZ_tag_t first = 0;
  double mid[3];
  if (QZ_BODY_ask_first_edge(profileWire, &first) || !first || TWGetEdgeMidPoint(first, mid)) return false;
  // The middle of the first edge stands for the side on which the profile lies. With t = x and the
  // profile towards +y, c1 = x cross y = z and c2 = x cross z = -y, which points back to the edge
  // line. Any part of v along t drops out in the cross products.
  const TWVector3 v = Unit(TWPointFrom(mid) - origin);
  const TWVector3 c1 = TWCross(t, v);
  const TWVector3 c2 = TWCross(t, c1);  // from the profile towards the edge line, square to it
  double c1a[3], c2a[3], ta[3], extreme[3];
  TWWrite(c1, c1a), TWWrite(c2, c2a), TWWrite(t, ta);
  // A first edge lying along the edge line gives no direction towards the line: that edge is the
  // profile's topology nearest to it.
  int topology = static_cast<int>(first);
  // The length of c1 is the sine of the angle between t and v. When it is near zero the search is
  // skipped and the first edge is measured; otherwise c1 and t settle ties in the search.
  if (TWLength(c1) > tw::kLinearTolerance && TWFindExtremeOfEntity(c2a, c1a, ta, profileWire, extreme, &topology) != 0)
    return false;

  QZ_range_o_t options{};
  options.o_t_version = 3;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  options.opt_level_2 = QZ_range_opt_minimum_c;
  options.bound_type = QZ_range_bound_none_c;
  QZ_range_r_t range{};
  // The search for the extreme only picks which topology to measure; the gap itself is the
  // smallest distance between that topology and the edge.
  if (QZ_TOPOL_range(edge, topology, &options, &range) != QZ_ERROR_no_errors ||
      range.result != QZ_range_result_found_c)
    return false;
  *gap = range.distance;
  return true;
}

int TWSMGetProfilePlaneNormal(double normal[3], const double reference[3], const int *profileWire) {
  double n[3];
  if (!profileWire || TWSMGetWireBodyPlaneNormal(*profileWire, n) != 0) return 0;
  TWVector3 v = TWVectorFrom(n);
  // A normal exactly square to the reference keeps the sense in which the wire gave it.
  if (TWDot(v, TWVectorFrom(reference)) < 0) v = -v;
  TWWrite(v, normal);
  return 1;
}

int TWSMCreateFlangePlateBody(int profileWire, const double profileNormal[3], const double sideNormal[3],
                              int positionCode, double thickness, double bendAngle, TWTmat baseTmat, double setback,
                              int *plate, int firstNamingTag, int secondNamingTag, int partBody) {
  // The comparisons alone would let a NaN through, hence the finite tests. A thickness within the
  // tolerance would give no usable solid.
  if (!plate || !profileNormal || !sideNormal || !std::isfinite(thickness) || thickness <= tw::kLinearTolerance ||
      !flangetools::Finite(profileNormal) || !flangetools::Finite(sideNormal) || !std::isfinite(bendAngle) ||
      !std::isfinite(setback))
    return TW_E_INVALIDARG;
  QZ_tag_t copy = 0;
  if (QZ_ENTITY_copy(profileWire, &copy) != QZ_ERROR_no_errors) return TW_E_FAIL;
  CTWScratchBody guard(copy);
  const TWVector3 shift = PositionShift(positionCode, TWVectorFrom(profileNormal), TWVectorFrom(sideNormal), thickness,
                                        bendAngle, setback);
  // Finite inputs can still overflow in the setback rule, so the result is tested before it
  // reaches the kernel.
  if (!std::isfinite(shift.x) || !std::isfinite(shift.y) || !std::isfinite(shift.z)) return TW_E_INVALIDARG;
  if (Translate(copy, shift) != TW_OK) return TW_E_FAIL;
  TW_BODY_save_to_file(copy, "aftrtrns");

  int closing = 0, face = 0;
  int status = TWCloseProfileToSheet(copy, profileNormal, &closing, &face);
  if (status < 0) return status;  // the guard deletes the copy the closing left
  guard.Release();                 // the closing consumed the copy; the new sheet is ours
  QZ_tag_t sheet = 0;
  if (QZ_FACE_ask_body(face, &sheet) != QZ_ERROR_no_errors) return TW_E_FAIL;
  guard.Reset(sheet);
  // Must come before the sweep: the edge is looked up again by this marker afterwards, not by its
  // tag.
  if ((status = KrMSMPutAttribute(closing, kTWSMClosingEdgeMarker)) < 0) return status;

  TAG_LIST startCaps, endCaps;
  const TWVector3 direction = TWVectorFrom(profileNormal);
  status = TWSweepSheetToSectionSolid(firstNamingTag, sheet, &direction, thickness, &startCaps, &endCaps, 1,
                                      &secondNamingTag, partBody, nullptr, nullptr, nullptr, nullptr);
  if (status < 0) return status;
  // A positive status from the sweep counts as a failure here as well.
  if (status != 0) return TW_E_FAIL;
  if (QZ_TOPOL_delete_redundant(sheet) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TW_BODY_save_to_file(sheet, "aftrsweep");

  const int cap1 = startCaps[0], cap2 = endCaps[0];
  if ((status = KrMSMPutAttribute(cap1, TWSMTabCapMarker1)) < 0) return status;
  if ((status = KrMSMPutAttribute(cap2, TWSMTabCapMarker2)) < 0) return status;

  TAG_LIST closingEdges;
  if ((status = KrMSMFindEdgesWithAttributeValue(sheet, kTWSMClosingEdgeMarker, &closingEdges)) < 0) return status;
  if (closingEdges.valid_count() == 0) return TW_E_FAIL;
  closingEdges.reset();
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(closingEdges.next(), &n, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int attach = 0;
  // Takes the first neighbour of the closing edge that is not a cap, which is the side face swept
  // from that edge. If there is none, no marker is placed and the plate is still delivered.
  for (int i = 0; i < n && !attach; ++i)
    if (faces[i] != cap1 && faces[i] != cap2) attach = faces[i];
  if (attach && (status = KrMSMPutAttribute(attach, kTWSMFlangeReferenceFallbackMarker)) < 0) return status;

  // A pairing failure returns before the guard lets go, so the plate is deleted with it.
  status = TWSMPairLayerFacesWithTmat(cap1, cap2, &baseTmat);
  if (status < 0) return TW_E_FAIL;
  *plate = guard.Release();
  return status;
}
