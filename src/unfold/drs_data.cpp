/*
 * Stores on a bend's attribute where its two side boundaries lie on the neutral surface, together
 * with a copy of that surface, and later moves this data along with a transform.
 * TWSMCreateBendDRSData finds the sides from the adjacent faces or, when only one side has any,
 * reads the second from the bend surface. It then shifts the side lines and a scratch sheet by the
 * same distance, so lines and surface stay together. The surface copy lives in the part as
 * construction geometry and carries a marker, without which TWSMTransformBendDRSData leaves the
 * data alone.
 */
#include "unfold/drs_data.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/bend_frames.h"
#include "unfold/drs_surfaces.h"
#include "unfold/kernel_transform.h"
#include "sheetmetal/other_layer_faces.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// Releases the spans on every exit.
struct SpanPair {
  TWSMLinearEdgeSpan *s1 = nullptr, *s2 = nullptr;
  ~SpanPair() {
    TWSMDeleteLinearEdgeSpan(&s1);
    TWSMDeleteLinearEdgeSpan(&s2);
  }
};

bool IsSheetMetal(int face) { return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr); }

void KeepSheetMetal(TAG_LIST *faces) {
  TAG_LIST kept;
  for (int f : faces->to_vector())
    if (IsSheetMetal(f)) kept.add(f);
  *faces = kept;
}

// Only the first coordinate of the start is tested, so code that fills a span must write its start
// for it to count as set.
bool IsUnsetSpan(const TWSMLinearEdgeSpan *s) { return std::fabs(s->start[0]) >= kTWSMSpanUnset; }

// Side 1 by the common pattern: the edges shared with the side faces, the reference edge and
// face among them, and the face's in-face direction and normal.
bool SideOf(TAG_LIST *bends, TAG_LIST *sideFaces, TWSMLinearEdgeSpan **span, double dir[3], double N[3], int *face) {
  TAG_LIST edges;
  int edge = 0;
  if (TWSMFindCommonEdgesBetweenTagLists(*bends, *sideFaces, &edges) < 0 || edges.valid_count() == 0 ||
      !TWSMPickReferenceEdgeAndFace(edges, *sideFaces, &edge, face) || !edge)
    return false;
  return TWSMGetEdgeNormalDirectionInFace(*face, edge, dir, N) && TWSMGetLinearEdgeSpan(&edges, span) == TW_OK;
}

// The sign rules and the angle of the side-boundary search.
double SignsAndAngle(int *props, double dir1[3], double dir2[3], double N1[3], double N2[3]) {
  if (*props & TWSMFABPropInner) {
    TWNegateXYZ(N1, N1);
    TWNegateXYZ(N2, N2);
  }
  // Side 1 takes side 2's direction and the reverse of its normal, which makes the normals exact
  // opposites, as the angle of pi below presumes.
  if ((*props & TWSMFABPropOpposite) && (*props & TWSMFABPropInnerIsEdge)) {
    TWNegateXYZ(N1, N2);
    TWAssignXYZ(dir1, dir2);
  }
  const TWVector3 n1 = TWVectorFrom(N1), n2 = TWVectorFrom(N2);
  if (std::fabs(TWDot(n1, n2) + 1) < tw::kParallelTolerance) *props |= TWSMFABPropOpposite;
  double angle = (*props & TWSMFABPropOpposite) ? tw::kPi : TWSafeAcos(TWDot(n1, n2));
  // With N1 . N2 = 0.5 the angle starts at 60 degrees. It stays 60, with bit 0x40 set, when the
  // cross products of the directions and of the normals point the same way, and becomes 120
  // otherwise.
  if (TWDot(TWUnitVector(TWCross(TWVectorFrom(dir1), TWVectorFrom(dir2))), TWUnitVector(TWCross(n1, n2))) > tw::kParallelTolerance)
    *props |= 0x40;
  else
    angle = tw::kPi - angle;
  return angle;
}

}  // namespace

// The bend set-up gives two sides, each with a direction and two end points. The one whose
// direction lies along dir1 is the side already known, so the other is returned.
int TWSMGetOppositeSideFromBendSurface(int bend, const double dir1[3], double dir2[3], double N2[3],
                                       TWSMLinearEdgeSpan **span2) {
  int surface = 0;
  double C[3], D[3], A[3], B[3], D2[3], D1[3];
  TWTmat local;
  if (!TWSMSetupBendDRSData(bend, &surface, C, D, A, B, D2, D1, &local)) return TW_E_FAIL;
  const CTWScratchEntity held(surface);
  QZ_UVBOX_t box;
  if (QZ_SURF_ask_uvbox(surface, &box)) return TW_E_FAIL;
  const TWVector3 d1 = TWVectorFrom(dir1);
  const double *start = nullptr, *end = nullptr;
  QZ_UV_t corner;
  // Applies to | |a . b| - 1 | of unit directions, which has no length unit: the sides run along one
  // line.
  if (std::fabs(std::fabs(TWDot(d1, TWVectorFrom(D2))) - 1) < tw::kLinearTolerance) {
    // The match is with D2, so the answer is the D1 side with ends A and B; the other branch is
    // its mirror.
    TWAssignXYZ(dir2, D1);
    start = A;
    end = B;
    corner = QZ_UV_t{{box.param[2], box.param[3]}};
  } else if (std::fabs(std::fabs(TWDot(d1, TWVectorFrom(D1))) - 1) < tw::kLinearTolerance) {
    TWAssignXYZ(dir2, D2);
    start = C;
    end = D;
    corner = QZ_UV_t{{box.param[0], box.param[1]}};
  } else {
    return TW_E_FAIL;
  }
  QZ_VECTOR_t at, normal;
  // The normal of a curved surface changes from side to side, so it is taken at the corner of the
  // parameter box chosen with this side.
  if (QZ_SURF_eval_with_normal(surface, corner, 0, 0, QZ_LOGICAL_false, &at, &normal)) return TW_E_FAIL;
  TWWrite(TWUnitVector(TWVector3{normal.coord[0], normal.coord[1], normal.coord[2]}), N2);
  // The span is created last, so no earlier failure leaves one behind. Its single segment is the
  // whole side: start in the first three numbers, end in the next three.
  if (TWSMCreateLinearEdgeSpan(1, span2) != TW_OK) return TW_E_FAIL;
  TWAssignXYZ((*span2)->start, start);
  TWAssignXYZ((*span2)->end, end);
  TWAssignXYZ((*span2)->segments, start);
  TWAssignXYZ((*span2)->segments + 3, end);
  return 0;
}

int TWSMGetBendSideBoundaries(TAG_LIST *side1, TAG_LIST *side2, TAG_LIST *bends, int *props,
                              TWSMLinearEdgeSpan **span1, TWSMLinearEdgeSpan **span2, double dir1[3], double dir2[3],
                              double N1[3], double N2[3], double *angle) {
  *span1 = *span2 = nullptr;
  TWSMLinearEdgeSpan *axisSpan = nullptr;
  double axisPoint[3], axisDirection[3];
  // The first attempt may change *props before it fails, so the value is kept for the fallback to
  // start from.
  const int working = *props;
  // Both sides, the reference-thickness side and a bend edge: the bend-region geometry finds the
  // same boundaries.
  if (TWSMComputeBendRegionGeometry(side1, side2, bends, props, span1, span2, &axisSpan, dir1, dir2, N1, N2,
                                    axisPoint, axisDirection, angle) == TW_OK) {
    TWSMDeleteLinearEdgeSpan(&axisSpan);
    return 0;
  }
  TWSMDeleteLinearEdgeSpan(&axisSpan);
  TWSMDeleteLinearEdgeSpan(span1);
  TWSMDeleteLinearEdgeSpan(span2);
  *props = working;
  // One side only and nothing across the bend's edges: side 2 from the bend surface itself.
  bends->reset();
  // The list is rewound before and after, so the bend is its first entry and a later walk starts
  // at the beginning again.
  const int bend = bends->next();
  bends->reset();
  int klass = 0;
  // The fallback needs exactly this case: faces on side 1, none on side 2, and a bend that is a
  // face, since its surface is read.
  if (side1->valid_count() == 0 || side2->valid_count() != 0 || !bend || QZ_ENTITY_ask_class(bend, &klass) ||
      klass != QZ_CLASS_face)
    return TW_E_FAIL;
  int face = 0, refThk = 0;
  if (!SideOf(bends, side1, span1, dir1, N1, &face) || !TWSMHasRefThkFaceAttribute(face, &refThk))
    return TW_E_FAIL;
  // If refThk is set, direction and normal make a quarter turn: dir1 (1,0,0) with N1 (0,0,1)
  // becomes dir1 (0,0,1) with N1 (-1,0,0). The negated direction is saved first because dir1 is
  // overwritten before N1.
  if (refThk) {
    double d[3];
    TWNegateXYZ(d, dir1);
    TWAssignXYZ(dir1, N1);
    TWAssignXYZ(N1, d);
  }
  if (TWSMGetOppositeSideFromBendSurface(bend, dir1, dir2, N2, span2) != 0) {
    // Nothing to read side 2 from: an unset span, and zero vectors rather than unset ones.
    if (TWSMCreateLinearEdgeSpan(1, span2) != TW_OK) return TW_E_FAIL;
    TWZeroXYZ(dir2);
    TWZeroXYZ(N2);
  }
  *angle = SignsAndAngle(props, dir1, dir2, N1, N2);
  return 0;
}

int TWSMCreateBendDRSData(int bend, double thickness, double nf, const TWTmat *T, int marker) {
  int attribute = 0, props = 0;
  if (!T || !TWSMHasSMBendAttribute(bend, &attribute) || TWSMFABAttrGetProps(&attribute, &props) != 0) return 0;
  TAG_LIST L1, L2;
  if (!TWSMGetBendAdjacentFaceLists(bend, &L1, &L2).Success()) return 0;
  KeepSheetMetal(&L2);
  // Side 1 is filtered only when side 2 still has faces; otherwise it keeps all of its own, so
  // that the one-sided search has something to start from.
  if (L2.valid_count() > 0) KeepSheetMetal(&L1);
  TAG_LIST LB;
  LB.add(bend);
  SpanPair spans;
  double d[2][3], N[2][3], angle = 0;
  if (TWSMGetBendSideBoundaries(&L1, &L2, &LB, &props, &spans.s1, &spans.s2, d[0], d[1], N[0], N[1], &angle) < 0)
    return 0;
  const bool inner = (props & TWSMFABPropInner) != 0;
  // With thickness 2 and nf 0.4 an inner face lies 0.8 from the neutral surface and an outer one
  // 1.2.
  const double o = inner ? thickness * nf : thickness - thickness * nf;
  TWSMDRSData data{};
  const TWSMLinearEdgeSpan *side[2] = {spans.s1, spans.s2};
  for (int s = 0; s < 2; ++s) {
    const TWVector3 n = TWMathTransformVector(*T, TWVectorFrom(N[s]));
    TWWrite(TWMathTransformVector(*T, TWVectorFrom(d[s])), data.vectors[s]);
    const bool unset = IsUnsetSpan(side[s]);
    const double *ends[2] = {side[s]->start, side[s]->end};
    for (int e = 0; e < 2; ++e) {
      // An unset end is copied as it is; moving it would alter the very value that marks it as
      // unset.
      if (unset) {
        TWAssignXYZ(data.points[2 * s + e], ends[e]);
        continue;
      }
      const TWPoint3 p = TWMathTransformPoint(*T, TWPointFrom(ends[e]));
      // Slots 0 and 1 hold side 1's start and end, 2 and 3 those of side 2. The one-sided search
      // has already reversed an inner face's normals, hence the opposite sign here.
      TWWrite(inner ? p + o * n : p - o * n, data.points[2 * s + e]);
    }
  }

  int sheet = 0;
  // The offset works on a separate sheet made from the bend face, so the model's own face is not
  // moved.
  if (QZ_FACE_make_sheet_body(1, &bend, &sheet)) return 0;
  const CTWScratchBody held(sheet);
  TWKernelTransform transform;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  TW_BODY_save_to_file(sheet, "origfil");
  int firstFace = 0;
  if (QZ_BODY_ask_first_face(sheet, &firstFace)) return 0;
  QZ_BODY_offset_o_t options{};
  options.o_t_version = 11;
  const int offset = QZ_BODY_offset_2(sheet, -o, tw::kPointTolerance, &options, tracking.Out(), results.Out());
  // A thickening failure alone is tolerated, and the work goes on with the sheet as it then is;
  // other errors end the call.
  if (offset != 0 && offset != QZ_ERROR_thicken_failed) return 0;
  if (transform.Make(*T) || QZ_BODY_transform(sheet, transform.tag(), tw::kLinearTolerance)) return 0;
  TW_BODY_save_to_file(sheet, "neutfil");
  QZ_logical_t alive = QZ_LOGICAL_false;
  // The offset may have replaced the face, so its tag is checked and asked for again when it is no
  // longer alive.
  if (QZ_ENTITY_is(firstFace, &alive) || (!alive && QZ_BODY_ask_first_face(sheet, &firstFace))) return 0;
  int surface = 0, neutral = 0, part = 0, identifier = 0;
  // The surface is copied because the original belongs to the scratch sheet and would go with it.
  if (QZ_FACE_ask_surf(firstFace, &surface) || QZ_ENTITY_copy(surface, &neutral)) return 0;
  data.surface = neutral;
  TAG_LIST listed;
  // The copy becomes construction geometry of the part, found again by its identifier.
  if (QZ_FACE_ask_body(bend, &part) || QZ_PART_add_geoms(part, 1, &neutral) ||
      QZ_ENTITY_ask_identifier(neutral, &identifier) || !TWSMGetDRSConstructionSurfaces(part, &listed) ||
      TWSMFABAttrSetDRSData(&attribute, &data, 1) != 0 || TWSMFABAttrSetNeutDRSGeomId(&attribute, identifier, 1) != 0 ||
      TWSMPutDRSGeomAttribute(neutral, marker) != 0)
    return 0;
  return TWSMGetDRSConstructionSurfaces(part, &listed);
}

int TWSMTransformBendDRSData(int bend, TWTmat T) {
  int attribute = 0;
  if (!TWSMHasSMBendAttribute(bend, &attribute)) return 0;
  if (TWMathTmatIsIdentity(T)) return 1;
  TWSMDRSData data{};
  if (TWSMFABAttrGetDRSData(&attribute, &data) != 0) return 0;
  if (!data.surface) return 1;
  int has = 0, value = 0;
  if (!TWSMGetDRSGeomAttribute(data.surface, &has, &value)) return 0;
  // A surface with no marker, or with marker 0, stays where it is, and this counts as success.
  if (!has || !value) return 1;
  TWKernelTransform transform;
  int moved = 0, part = 0, identifier = 0;
  const int old = data.surface;
  if (transform.Make(T) || QZ_GEOM_transform(old, transform.tag(), tw::kLinearTolerance, &moved) ||
      QZ_FACE_ask_body(bend, &part))
    return 0;
  // Deleting the old surface takes it off the part's construction geometry too.
  if (QZ_GEOM_delete_single(old) ||
      QZ_PART_add_geoms(part, 1, &moved) || QZ_ENTITY_ask_identifier(moved, &identifier))
    return 0;
  // Points take the whole transform, vectors only its turning: under a shift by (10,0,0) the point
  // (1,2,0) becomes (11,2,0), while a direction stays the same.
  for (auto &p : data.points) TWWrite(TWMathTransformPoint(T, TWPointFrom(p)), p);
  for (auto &v : data.vectors) TWWrite(TWMathTransformVector(T, TWVectorFrom(v)), v);
  data.surface = moved;
  if (TWSMFABAttrSetDRSData(&attribute, &data, 1) != 0 || TWSMFABAttrSetNeutDRSGeomId(&attribute, identifier, 1) != 0)
    return 0;
  // The moved surface may have come without the marker. It is put back then, or the next transform
  // would pass this bend over.
  int movedHas = 0, movedValue = 0;
  if (!TWSMGetDRSGeomAttribute(moved, &movedHas, &movedValue)) return 0;
  if (!movedHas) return TWSMPutDRSGeomAttribute(moved, value) == 0 ? 1 : 0;
  return 1;
}
