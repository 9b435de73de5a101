/*
 * Checks the arguments, fills a working copy of the build record and passes it to the builder for
 * an open or a closed profile. The copy is shallow: the tool and start cells remain the caller's,
 * so a profile moved for a symmetric extent stays moved outside, while direction and sideCell
 * point at locals that live only until the driver returns. A two-sided through extent runs the
 * builder twice, sets a mark in the target's partition before each pass and merges the two
 * results. The base variants have no target; there the profile body itself is swept or spun.
 */
#include "material/extent_drivers.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/model_checks.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/closed_profile.h"
#include "material/imprint_boolean.h"
#include "material/open_profile.h"
#include "material/thickness_cut.h"
#include "material/treatments.h"
#include "diagnostics/services.h"

namespace {

// Below this computeVersion a soft pass is not rolled back; from it on, feature types 1 and 3 go
// back to the mark of that pass.
constexpr int kRollbackFromVersion = 14;

bool KnownFiniteSide(int side) {
  return side == KrMSideAgainst || side == KrMSideAlong || side == KrMSideSymmetric || side == KrMSideBoth;
}
bool Symmetric(int side) { return side == KrMSideSymmetric || side == KrMSideBoth; }

void Direction(const KrMProfilePlane *plane, int side, double out[3]) {
  const double sign = side == KrMSideAgainst ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) out[i] = sign * plane->normal[i];
}

// Moves the body by the vector; the transform entity is deleted again.
int MoveBody(int body, const double vector[3]) {
  const QZ_VECTOR_t v{{vector[0], vector[1], vector[2]}};
  QZ_tag_t move = 0;
  int status = QZ_TRANSF_create_translation(&v, &move);
  if (!status) status = QZ_BODY_transform(body, move, tw::kLinearTolerance);
  // A failed transform also comes through here, so the entity goes on either path and the caller
  // gets the transform's status.
  if (move) TWDeleteScratch(move);
  return status;
}

// Moves the profile back by half the distance along the normal for a symmetric extent.
int CentreProfile(int profile, const KrMProfilePlane *plane, double distance, KrMProfileStart *start) {
  // Runs before the move, so a failure here leaves the profile where it was.
  int status = TWAttachMissingFaceSurfaces(profile);
  if (status) return status;
  double shift[3];
  // With a distance of 10 the shift is -5 along the normal, so a later sweep of 10 along the
  // normal covers -5 to +5 about the old position.
  for (int i = 0; i < 3; ++i) shift[i] = -0.5 * distance * plane->normal[i];
  status = MoveBody(profile, shift);
  if (!status && start)
    for (int i = 0; i < 3; ++i) start->point[i] += shift[i];
  return status;
}

// The answer counts only when *status is 0, because open starts at 0 and a failed query can
// therefore read as closed.
bool IsClosedProfile(int profile, int *firstEnd, int *secondEnd, int *status) {
  int open = 0;
  *status = TWisOpenWire(profile, &open, firstEnd, secondEnd);
  return !open;
}

// One pass of a through extent on one side.
int ThroughPass(KrMBuildRecord r, bool closed) {
  if (closed) {
    r.distance = 0.0;
    return KrMImprintBooleanThroughAll(r);
  }
  // An open profile needs a real length. No two points of the common box lie further apart than
  // its diagonal, so a sweep that long gets past the target.
  double diagonal = 0, box[6];
  const int status = TWGetBoxOfTwoEntities(*r.tool, *r.target, &diagonal, box);
  if (status) return status;
  r.distance = diagonal;
  return KrMExtrudeOpenProfile(r);
}

}  // namespace

// A missing boolean result is soft for either kind of profile; the other two codes are soft for a
// closed one only.
bool KrMIsSoftThroughStatus(int status, bool closedProfile) {
  if (status == KrMSubtractNoResult || status == KrMUniteNoResult) return true;
  return closedProfile && (status == KrMNoBodyLeft || status == KrMThroughSoft);
}

// One successful pass is enough for 0. When both failed, equal codes come back unchanged and
// KrMThroughSoft wins over a different code: KrMSubtractNoResult with KrMThroughSoft gives
// KrMThroughSoft.
int KrMCombineThroughPasses(int first, int second) {
  if (first == 0 || second == 0) return 0;
  if (first == second) return first;
  if (first == KrMThroughSoft || second == KrMThroughSoft) return KrMThroughSoft;
  return 0;
}

int extrude_finite(const KrMBuildRecord &record) {
  if (!record.target || !record.tool || !record.plane) return TW_E_INVALIDARG;
  if (!KnownFiniteSide(record.side)) return TW_E_INVALIDARG;
  int firstEnd = 0, secondEnd = 0, status = 0;
  const bool closed = IsClosedProfile(*record.tool, &firstEnd, &secondEnd, &status);
  if (status) return status;
  KrMBuildRecord r = record;
  double direction[3];
  Direction(r.plane, r.side, direction);
  // A closed profile also gets its missing face surfaces before it moves; an open one is only
  // shifted, by the same half distance.
  if (Symmetric(r.side)) {
    if (closed)
      status = CentreProfile(*r.tool, r.plane, r.distance, r.start);
    else {
      double shift[3];
      for (int i = 0; i < 3; ++i) shift[i] = -0.5 * r.distance * r.plane->normal[i];
      status = MoveBody(*r.tool, shift);
      if (!status && r.start)
        for (int i = 0; i < 3; ++i) r.start->point[i] += shift[i];
    }
    if (status) return status;
    Direction(r.plane, KrMSideAlong, direction);
  }
  r.direction = direction;
  r.extent = KrMExtentFinite;
  // Points into the copy, so a builder that writes through the cell changes r.side and not the
  // caller's record.
  r.sideCell = &r.side;
  if (!closed) {
    r.firstEnd = firstEnd;
    r.secondEnd = secondEnd;
    return KrMExtrudeOpenProfile(r);
  }
  return KrMExtrudeClosedProfile(r);
}

int base_extrude_finite(int profile, double distance, const KrMProfilePlane *plane, int side, int namingId, int oid,
                        const KrMProfileStart *start, const KrMTreatmentData *startTreatment,
                        const KrMTreatmentData *endTreatment) {
  if (!plane) return TW_E_INVALIDARG;
  if (!KnownFiniteSide(side)) return TW_E_INVALIDARG;
  double direction[3];
  Direction(plane, side, direction);
  int status = 0;
  if (Symmetric(side)) {
    status = CentreProfile(profile, plane, distance, nullptr);
    if (status) return status;
    Direction(plane, KrMSideAlong, direction);
  }
  int nLaterals = 0;
  TWKernelArray<int> laterals;
  status = TW_SHEET_sweep(profile, direction, distance, namingId, oid, 0, nullptr, nullptr, &nLaterals, laterals.out(),
                          nullptr, nullptr, false, true, nullptr, false);
  // Treatments need both ends given; they work on the lateral faces the sweep has just returned,
  // which is why redundant topology is removed after them.
  if (!status && startTreatment && endTreatment) {
    TAG_LIST sides;
    sides.add(laterals.get(), nLaterals);
    status = TWAddTreatment(profile, &sides, plane, side, startTreatment, endTreatment, start);
  }
  if (status) return status;
  return QZ_TOPOL_delete_redundant(profile);
}

int extrude_through(const KrMBuildRecord &record) {
  if (!record.target || !record.tool || !record.plane) return TW_E_INVALIDARG;
  if (record.side != KrMSideAgainst && record.side != KrMSideAlong && record.side != KrMSideBoth)
    return TW_E_INVALIDARG;
  // A null feature type reads as 0, which rules out the rollback.
  const int type = record.featureType ? *record.featureType : 0;
  const bool rollback = (type == 1 || type == 3) && record.computeVersion >= kRollbackFromVersion;
  int firstEnd = 0, secondEnd = 0, status = 0;
  const bool closed = IsClosedProfile(*record.tool, &firstEnd, &secondEnd, &status);
  if (status) return status;
  KrMBuildRecord r = record;
  r.firstEnd = firstEnd;
  r.secondEnd = secondEnd;
  double direction[3];
  Direction(r.plane, r.side, direction);
  r.direction = direction;
  r.sideCell = &r.side;

  if (r.side != KrMSideBoth) return ThroughPass(r, closed);
  if (r.sheetMetalMode && r.operation == 0) {
    status = KrMThroughThicknessCutout(r);
    return status ? status : 0;
  }

  // Two passes: a copy of the profile along the normal, then the profile itself against it.
  QZ_tag_t copy = 0, partition = 0, mark = 0;
  // Each pass gets a tool of its own, so the copy is made before the first pass can change the
  // profile.
  status = QZ_ENTITY_copy(*r.tool, &copy);
  if (!status) status = QZ_ENTITY_ask_partition(*r.target, &partition);
  if (!status) status = TWRenewMarkInSlot(partition, &mark);
  if (!status && r.pmarkSlot) *r.pmarkSlot = mark;
  // The first pass may have used up the copy, so it is deleted only while the kernel still knows
  // the tag.
  auto done = [&](int result) {
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (copy && QZ_ENTITY_is(copy, &alive) == 0 && alive) TWDeleteScratch(copy);
    return result;
  };
  if (status) return done(status);
  // Sorts the result of a pass: 0 goes on, a hard code lands in *stop and ends the extent, a soft
  // code goes on after an optional return to the mark. If that return fails, its status becomes
  // the stop code.
  auto judge = [&](int result, int *stop) {
    *stop = 0;
    if (result == 0) return 0;
    if (!KrMIsSoftThroughStatus(result, closed)) {
      *stop = result;
      return 0;
    }
    if (rollback) *stop = TWPmarkGoto(mark, 0);
    return 0;
  };
  // Copying r copies its pointers too, so tool, sideCell, direction and start are aimed at cells
  // of this pass; otherwise it would write into what the second pass reads.
  KrMBuildRecord first = r;
  int firstTool = copy;
  first.tool = &firstTool;
  first.side = KrMSideAlong;
  first.sideCell = &first.side;
  double along[3];
  Direction(r.plane, KrMSideAlong, along);
  first.direction = along;
  first.passIndex = 0;
  KrMProfileStart firstStart = r.start ? *r.start : KrMProfileStart{};
  if (r.start) first.start = &firstStart;
  if (!closed) {
    int open = 0;
    // The ends in r belong to the original profile; the copy has vertices with tags of its own.
    status = TWisOpenWire(firstTool, &open, &first.firstEnd, &first.secondEnd);
    if (status) return done(status);
  }
  const int firstResult = ThroughPass(first, closed);
  int stop = 0;
  judge(firstResult, &stop);
  if (stop) return done(stop);
  // The builder can replace the tag in its tool cell, and done must look at the present one.
  copy = firstTool;
  // The second pass goes back only to its own mark.
  status = TWRenewMarkInSlot(partition, &mark);
  if (status) return done(status);
  if (r.pmarkSlot) *r.pmarkSlot = mark;

  KrMBuildRecord second = r;
  second.side = KrMSideAgainst;
  second.sideCell = &second.side;
  double against[3];
  Direction(r.plane, KrMSideAgainst, against);
  second.direction = against;
  second.passIndex = 1;
  // This pass sweeps the opposite way, so the two treatments change places.
  second.startTreatment = r.endTreatment;
  second.endTreatment = r.startTreatment;
  const int secondResult = ThroughPass(second, closed);
  judge(secondResult, &stop);
  if (stop) return done(stop);
  return done(KrMCombineThroughPasses(firstResult, secondResult));
}

int revolve_finite(KrMRevolveExtent v) {
  KrMBuildRecord &r = v.build;
  if (!r.target || !r.tool) return TW_E_INVALIDARG;
  if (!KnownFiniteSide(r.side)) return TW_E_INVALIDARG;
  // A full turn of either sign covers the same solid, so the against side does not flip the
  // reference normal for it.
  const bool full = std::fabs(std::fabs(v.angle) - 2 * tw::kPi) < tw::kParallelTolerance;
  int status = TWAttachMissingFaceSurfaces(*r.tool);
  if (status) return status;
  double planeNormal[3];
  status = TWGetRevolveProfilePlaneNormal(v.axisPoint, v.axisDirection, *r.tool, planeNormal);
  if (status) return status;
  double side[3] = {v.normal[0], v.normal[1], v.normal[2]};
  if (!full && r.side == KrMSideAgainst)
    for (double &c : side) c = -c;
  // The angle changes sign when the profile's own normal points against the wanted side. With
  // equal normals and KrMSideAgainst the product is -1, and an angle of 1.5 becomes -1.5. A
  // product within the tolerance of zero leaves the sign alone.
  if (TWDotProductXYZ(planeNormal, side) < -tw::kParallelTolerance)
    v.angle = -v.angle;
  QZ_tag_t rotation = 0;
  if (Symmetric(r.side)) {
    const QZ_VECTOR_t at{{v.axisPoint[0], v.axisPoint[1], v.axisPoint[2]}};
    const QZ_VECTOR_t along{{v.axisDirection[0], v.axisDirection[1], v.axisDirection[2]}};
    // Must follow the choice of sign: an angle of 1.5 turns the profile by -0.75, so the revolve
    // then runs from -0.75 to +0.75.
    status = QZ_TRANSF_create_rotation(&at, &along, -0.5 * v.angle, &rotation);
    if (!status) status = QZ_BODY_transform(*r.tool, rotation, tw::kLinearTolerance);
    if (!status && r.start) {
      QZ_TRANSF_sf_t m{};
      status = QZ_TRANSF_ask(rotation, &m);
      // Points take the translation column, directions only the rotation. The temporary q is
      // needed because each row reads all three old coordinates.
      auto apply = [&](double p[3], bool point) {
        double q[3];
        for (int i = 0; i < 3; ++i)
          q[i] = m.matrix[i][0] * p[0] + m.matrix[i][1] * p[1] + m.matrix[i][2] * p[2] + (point ? m.matrix[i][3] : 0.0);
        for (int i = 0; i < 3; ++i) p[i] = q[i];
      };
      if (!status) {
        apply(r.start->point, true);
        apply(r.start->tangent, false);
        apply(side, false);
        apply(v.normal, false);
      }
    }
  }
  auto done = [&](int result) {
    if (rotation) TWDeleteScratch(rotation);
    return result;
  };
  if (status) return done(status);
  int open = 0, firstEnd = 0, secondEnd = 0;
  status = TWisOpenWire(*r.tool, &open, &firstEnd, &secondEnd);
  if (status) return done(status);
  if (open) return done(KrMRevolveOpenProfile(v, firstEnd, secondEnd));
  const KrMRevolveRecord rr{.target = r.target,
                            .tool = r.tool,
                            .axisPoint = v.axisPoint,
                            .axisDirection = v.axisDirection,
                            .angle = v.angle,
                            .add = r.operation == 1,
                            .context = r.context,
                            .namingId = r.namingId,
                            .oid = r.oid,
                            .featureType = r.featureType,
                            .computeVersion = r.computeVersion,
                            .passIndex = r.passIndex,
                            .faceTrackFlags = r.faceTrackFlags,
                            .modified = r.modified};
  return done(KrMRevolveClosedProfile(rr));
}

int base_revolve_finite(int profile, double angle, const double normal[3], const double axisPoint[3],
                        const double axisDirection[3], int side, int namingId, int oid) {
  if (!KnownFiniteSide(side)) return TW_E_INVALIDARG;
  const int status = TWRevolveProfile(profile, angle, normal, axisPoint, axisDirection,
                                      Symmetric(side) ? kTWRevolveExtentSymmetric : side, namingId, oid, 0);
  // These two codes go back without a message; other failures are also printed.
  if (status == TW_OPEN_PROFILE_OFF_AXIS || status == TW_NO_PLANE_NORMAL) return status;
  if (status) {
    TWPrintMessage("Error in TW_SHEET_spin : base_revolve_finite\n");
    return status;
  }
  return QZ_TOPOL_delete_redundant(profile);
}
