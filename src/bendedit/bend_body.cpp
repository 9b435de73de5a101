// The solid body of a rebuilt bend segment: the outer cylinder bounded by the section's outline,
// facing away from its axis, thickened inward by the sheet thickness.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_rebuild.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "unfold/sheet_face_repair.h"

namespace {

using tw::kLinearTolerance;
// A piece whose chord runs this close to square to the axis lies in a plane across it.
constexpr double kAcrossAxis = tw::kKernelFitTolerance;
// The wire's pieces join within this.
constexpr double kJoinTolerance = tw::kKernelFitTolerance;
// A slanted piece turning through less than this has no helix.
constexpr double kSmallestTurn = tw::kPointTolerance;

// Refers to a curve without owning it. The functions that fill a Piece also enter the curve in the
// owned list, which must outlive the making of the wire.
struct Piece {
  QZ_tag_t curve = 0;
  QZ_INTERVAL_t interval{};
};

// The foot of the perpendicular from p to the axis; the axis must have unit length for the dot
// product to be a distance. With the origin as location and axis (0,0,1), p = (3,4,5) gives
// (0,0,5).
TWPoint3 OnAxis(const TWPoint3 &p, const QZ_CYL_sf_t &cyl) {
  const TWPoint3 o = TWPointFrom(cyl.basis_set.location);
  const TWVector3 a = TWVectorFrom(cyl.basis_set.axis);
  return o + TWDot(p - o, a) * a;
}

// Undefined for a point on the axis, where there is no direction to normalise. For p = (3,4,5)
// about the z axis it is (0.6,0.8,0).
TWVector3 Radial(const TWPoint3 &p, const QZ_CYL_sf_t &cyl) { return TWUnitVector(p - OnAxis(p, cyl)); }

// The angle of the radial direction about the axis, from the reference direction.
double AngleAbout(const TWVector3 &r, const QZ_CYL_sf_t &cyl) {
  const TWVector3 a = TWVectorFrom(cyl.basis_set.axis), x = TWVectorFrom(cyl.basis_set.ref_direction);
  const TWVector3 y = TWCross(a, x);
  return std::atan2(TWDot(r, y), TWDot(r, x));
}

// The turn from one angle to the other in the positive direction, from 0 up to a full turn. fmod
// keeps the sign of its argument, so from 3 to -3 gives -6, and adding 2 pi yields about 0.283.
double Sweep(double from, double to) {
  double s = std::fmod(to - from, 2 * tw::kPi);
  if (s < 0) s += 2 * tw::kPi;
  return s;
}

// An arc across the axis from S to E, run the way that passes the witness direction (or, with
// inside false, the way that misses it).
int Arc(const TWPoint3 &S, const TWPoint3 &E, const QZ_CYL_sf_t &cyl, const TWVector3 &witness, bool inside,
        std::vector<CTWScratchEntity> *owned, Piece *piece) {
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = TWToKernel(OnAxis(S, cyl));
  sf.basis_set.axis = cyl.basis_set.axis;
  sf.basis_set.ref_direction = cyl.basis_set.ref_direction;
  sf.radius = cyl.radius;
  if (QZ_CIRCLE_create(&sf, &piece->curve)) return TW_E_FAIL;
  owned->emplace_back(piece->curve);
  const double s = AngleAbout(Radial(S, cyl), cyl), e = AngleAbout(Radial(E, cyl), cyl);
  // Compares positive turns measured from S. With S at 0, E at 90 and the witness at 45 degrees,
  // 45 < 90, so the positive arc passes the witness. inside true then keeps S to E, and inside
  // false takes the other 270 degrees by running from E to S.
  const bool passes = Sweep(s, AngleAbout(witness, cyl)) < Sweep(s, e);
  const bool forward = passes == inside;
  const QZ_VECTOR_t a = TWToKernel(forward ? S : E), b = TWToKernel(forward ? E : S);
  return QZ_CURVE_find_vector_interval(piece->curve, &a, &b, &piece->interval) ? TW_E_FAIL : TW_OK;
}

// A helix about the axis from S, turning through phi while it runs to E's place along the axis.
int Helix(const TWPoint3 &S, const TWPoint3 &E, const TWVector3 &towards, double phi, const QZ_CYL_sf_t &cyl,
          std::vector<CTWScratchEntity> *owned, Piece *piece) {
  // The pitch divides by phi, so a turn near zero would make it grow without bound.
  if (std::fabs(phi) < kSmallestTurn) return TW_E_FAIL;
  const TWPoint3 s = OnAxis(S, cyl), e = OnAxis(E, cyl);
  const double d = TWDistance(s, e);
  // Needs S and E at different places along the axis. The caller sees to this by sending chords
  // square to the axis to Arc instead.
  const TWVector3 up = TWUnitVector(e - s);
  QZ_HELIX_sf_t sf{};
  sf.axis.location = TWToKernel(s);
  sf.axis.axis = TWToKernel(up);
  sf.start_direction = TWToKernel(Radial(S, cyl));
  sf.radius = cyl.radius;
  // The pitch is the rise over a full turn, scaled up from the rise d over phi. A quarter turn
  // rising 3 gives a pitch of 12, and with height 3 the helix stops after that quarter.
  sf.pitch = (2 * tw::kPi / std::fabs(phi)) * d;
  sf.height = d;
  // phi carries no sense of rotation, so the handedness comes from the cross product of the start
  // direction and towards: along up it is right-handed, against it left-handed. For this, towards
  // must lie less than half a turn from the start.
  sf.right_handed = TWDot(TWCross(Radial(S, cyl), towards), up) > 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  QZ_tag_t wire = 0;
  if (QZ_BODY_create_wire_helix(&sf, &wire)) return TW_E_FAIL;
  CTWScratchBody wireOwner(wire);
  QZ_tag_t edge = 0, curve = 0;
  QZ_class_t kind = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_BODY_ask_first_edge(wire, &edge) || !edge ||
      QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &kind, ends, &interval, &sense) || !curve)
    return TW_E_FAIL;
  QZ_logical_t exact = QZ_LOGICAL_false;
  // The B-curve is made from the edge's stretch of the helix and entered in the owned list, so it
  // outlasts the wire, which is deleted on return. The exact flag is not looked at; the tolerance
  // bounds the fit.
  if (QZ_CURVE_make_bcurve(curve, &interval, QZ_LOGICAL_true, QZ_LOGICAL_true, kLinearTolerance, &piece->curve,
                           &exact))
    return TW_E_FAIL;
  owned->emplace_back(piece->curve);
  return QZ_CURVE_ask_interval(piece->curve, &piece->interval) ? TW_E_FAIL : TW_OK;
}

// The chord from S to E imprinted on the trim face along the direction; the imprinted edge's curve.
int Imprinted(const TWPoint3 &S, const TWPoint3 &E, const TWVector3 &direction, int trimFace,
              std::vector<CTWScratchEntity> *owned, Piece *piece) {
  int trimBody = 0;
  if (QZ_FACE_ask_body(trimFace, &trimBody)) return TW_E_FAIL;
  std::vector<int> before;
  // The new edge is recognised by comparing the trim body's edges before and after the imprint.
  // The list must be taken afresh on each call, because the imprint of the first end is still on
  // the sheet when the second is made.
  if (TWAskKernelList(QZ_BODY_ask_edges, trimBody, &before)) return TW_E_FAIL;
  const QZ_LINE_sf_t sf{{TWToKernel(S), TWToKernel(TWUnitVector(E - S))}};
  QZ_tag_t line = 0;
  if (QZ_LINE_create(&sf, &line)) return TW_E_FAIL;
  CTWScratchEntity lineOwner(line);
  // The line has a unit direction and starts at S, so its parameter is the distance from S and
  // these bounds cover exactly the chord.
  const QZ_INTERVAL_t bounds{0.0, TWDistance(S, E)};
  const QZ_tag_t face = trimFace;
  const QZ_VECTOR_t along = TWToKernel(direction);
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  if (TW_QZ_FACE_imprint_cus_vec(1, &face, 1, &line, &bounds, &along, kLinearTolerance, nullptr, tracking.Out()))
    return TW_E_FAIL;
  std::vector<int> after;
  if (TWAskKernelList(QZ_BODY_ask_edges, trimBody, &after)) return TW_E_FAIL;
  const std::set<int> old(before.begin(), before.end());
  for (int e : after) {
    // The first edge that was not there before supplies the piece, and the loop ends with it. If
    // the imprint added no edge, the function falls through to the failure below.
    if (old.count(e)) continue;
    QZ_tag_t curve = 0;
    QZ_class_t kind = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    QZ_logical_t exact = QZ_LOGICAL_false;
    if (QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &kind, ends, &interval, &sense) || !curve ||
        QZ_CURVE_make_bcurve(curve, &interval, QZ_LOGICAL_true, QZ_LOGICAL_true, kLinearTolerance, &piece->curve,
                             &exact))
      return TW_E_FAIL;
    owned->emplace_back(piece->curve);
    return QZ_CURVE_ask_interval(piece->curve, &piece->interval) ? TW_E_FAIL : TW_OK;
  }
  return TW_E_FAIL;
}

// The unit direction makes the parameter a length, so the interval runs from 0 to the distance
// between the points. The two points must differ, or there is no direction.
int Line(const TWPoint3 &from, const TWPoint3 &to, std::vector<CTWScratchEntity> *owned, Piece *piece) {
  const QZ_LINE_sf_t sf{{TWToKernel(from), TWToKernel(TWUnitVector(to - from))}};
  if (QZ_LINE_create(&sf, &piece->curve)) return TW_E_FAIL;
  owned->emplace_back(piece->curve);
  piece->interval = QZ_INTERVAL_t{0.0, TWDistance(from, to)};
  return TW_OK;
}

}  // namespace

// Builds two end outlines on the cylinder, joins them with two straight lines into a closed wire,
// makes a face of it, lays that face on the cylinder and thickens it. Whatever is made on the way
// sits in scratch owners, so an early return frees it. *body is written only on success and then
// belongs to the caller, who also keeps the cylinder.
int TWSMBuildBendBody(int cylinder, int pointCount, const TWSMBendSectionPoints *points, double T, int trim,
                      const double dirs[6], int *body) {
  if ((pointCount != 4 && pointCount != 6) || !points || !body) return TW_E_FAIL;
  QZ_CYL_sf_t cyl{};
  if (QZ_CYL_ask(cylinder, &cyl)) return TW_E_FAIL;
  const TWPoint3 *P = points->P;
  const TWPoint3 O = TWPointFrom(cyl.basis_set.location);
  const TWVector3 a = TWVectorFrom(cyl.basis_set.axis);
  std::vector<CTWScratchEntity> owned;

  CTWScratchBody trimSheet;
  QZ_tag_t trimFace = 0;
  if (trim) {
    QZ_UVBOX_t box{};
    QZ_tag_t copy = 0;
    // The sheet takes over the surface it is built on, so it gets a copy and the caller's cylinder
    // stays free. Until the sheet exists the copy is in the owned list, which deletes it if the
    // sheet cannot be made.
    if (QZ_SURF_ask_uvbox(cylinder, &box) || QZ_ENTITY_copy(cylinder, &copy)) return TW_E_FAIL;
    owned.emplace_back(copy);
    if (QZ_SURF_make_sheet_body(copy, &box, trimSheet.Out()) ||
        QZ_BODY_ask_first_face(trimSheet.Get(), &trimFace))
      return TW_E_FAIL;
    owned.back().Release();  // the sheet owns it now
  }

  // The end pieces, each with the point of its end that it must not pass (six points) or the
  // middle of the arc that it must pass (four).
  struct End {
    TWPoint3 S, E, other;
    // The end's index, which selects its three numbers in dirs: 0 takes dirs[0] to dirs[2], 1
    // takes dirs[3] to dirs[5].
    int end;
  };
  std::vector<End> ends;
  if (pointCount == 4) {
    // With four section points P[4] must still be filled in: it is the middle of the arc for both
    // ends. With six, each end has three points and gives two pieces, and the point left over
    // serves as the one to avoid.
    ends = {{P[0], P[1], P[4], 0}, {P[2], P[3], P[4], 1}};
  } else {
    ends = {{P[0], P[1], P[2], 0}, {P[1], P[2], P[0], 0}, {P[3], P[4], P[5], 1}, {P[4], P[5], P[3], 1}};
  }
  std::vector<Piece> pieces;
  for (const End &end : ends) {
    Piece piece;
    const TWVector3 u = TWUnitVector(end.E - end.S);
    int status = TW_OK;
    // The chord decides the kind of curve: square to the axis gives a circular arc, anything
    // slanted an imprint or a helix. The Arc call's inside flag is true for four points, where the
    // arc passes the middle, and false for six, where it must miss the third point.
    if (std::fabs(TWDot(u, a)) < kAcrossAxis) {
      status = Arc(end.S, end.E, cyl, Radial(end.other, cyl), pointCount == 4, &owned, &piece);
    } else if (trim && trimFace && pointCount == 4) {
      // The imprint direction is square to both the chord and the end's own direction. A cross
      // product can point either way, so it is turned towards the side of the axis where the
      // middle of the arc lies; otherwise the chord could land on the opposite wall of the
      // cylinder.
      TWVector3 along = TWUnitVector(TWCross(u, TWVectorFrom(dirs + 3 * end.end)));
      if (TWDot(along, TWUnitVector(P[4] - O)) < 0) along = -along;
      status = Imprinted(end.S, end.E, along, trimFace, &owned, &piece);
    } else {
      const TWVector3 rS = Radial(end.S, cyl);
      const TWVector3 rTo = pointCount == 6 ? Radial(end.E, cyl) : Radial(P[4], cyl);
      // An angle between two directions does not exceed half a turn, so with four points the angle
      // to the middle is measured and doubled. For a 240 degree bend this gives 2 x 120, whereas
      // measuring from S to E directly would give 120.
      const double phi = pointCount == 6 ? TWMathAngle(rS, rTo) : 2 * TWMathAngle(rS, rTo);
      status = Helix(end.S, end.E, rTo, phi, cyl, &owned, &piece);
    }
    if (status) return TW_E_FAIL;
    pieces.push_back(piece);
  }
  Piece line;
  // The two lines run along the cylinder and close the outline. For four points they are P[1] to
  // P[2] and P[3] to P[0]; for six, P[2] to P[3] and P[5] to P[0].
  if (Line(P[pointCount / 2 - 1], P[pointCount / 2], &owned, &line)) return TW_E_FAIL;
  pieces.push_back(line);
  if (Line(P[pointCount - 1], P[0], &owned, &line)) return TW_E_FAIL;
  pieces.push_back(line);

  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  for (const Piece &p : pieces) curves.push_back(p.curve), bounds.push_back(p.interval);
  const QZ_CURVE_make_wire_body_o_t wireOptions{1, kJoinTolerance, QZ_LOGICAL_false};
  CTWScratchBody sheet;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  if (TW_QZ_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), bounds.data(), &wireOptions,
                                   sheet.Out(), edges.count_out(), edges.out(), index.out()) ||
      edges.count() < 1)
    return TW_E_FAIL;
  const QZ_logical_t positive = QZ_LOGICAL_true;
  QZ_tag_t face = 0;
  if (QZ_EDGE_make_faces_from_wire(1, &edges[0], &positive, nullptr, &face) || !face) return TW_E_FAIL;
  QZ_tag_t surface = 0;
  // The sheet takes its own copy of the cylinder. After a successful attach the copy belongs to
  // the sheet; until then it must be deleted by hand, as the failure branch does.
  if (QZ_ENTITY_copy(cylinder, &surface)) return TW_E_FAIL;
  if (!TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs{sheet.Get(), surface, nullptr, nullptr})) {
    (void)QZ_ENTITY_delete(1, &surface);  // never attached: free geometry of ours
    return TW_E_FAIL;
  }
  double at[3], n[3];
  TWWrite(P[0], at);
  // The sense of the new face depends on how the wire ran, so it is measured at P[0], a corner of
  // the outline. A normal pointing towards the axis has the sheet reversed. This must come before
  // the thickening, whose two distances are taken relative to the face normal.
  if (TWGetFaceNormalAtPoint(face, at, n) != 1) return TW_E_FAIL;
  if (TWDot(TWVectorFrom(n), Radial(P[0], cyl)) < 0 && QZ_BODY_reverse_orientation(sheet.Get())) return TW_E_FAIL;
  if (QZ_TOPOL_delete_redundant(sheet.Get())) return TW_E_FAIL;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  // The call can return without an error and still report a failed local operation, so the status
  // in the results is checked as well. The offsets are 0 on the normal's side and T on the other,
  // which leaves the outlined face in place as the outer surface.
  if (QZ_BODY_thicken_3(sheet.Get(), 0.0, T, kLinearTolerance, nullptr, tracking.Out(), results.Out()) ||
      results.Get().status != QZ_local_status_ok_c)
    return TW_E_FAIL;
  int nSimplified = 0;
  TWKernelArray<QZ_tag_t> simplified;
  if (QZ_BODY_simplify_geom(sheet.Get(), QZ_LOGICAL_true, &nSimplified, simplified.out())) return TW_E_FAIL;
  *body = sheet.Release();
  return TW_OK;
}
