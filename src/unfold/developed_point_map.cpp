/*
 * Carries points of a flat bend strip back onto the formed surface. The flat strip is first built
 * by laying each rung of the formed one down with the frame of a piece it belongs to. A flat point
 * is then located on a piece, and that piece number is what links the two sequences: the same
 * index picks the formed frame that folds the point off the flat and the normal along which it
 * drops onto the surface. Both sequences must therefore number their pieces alike. In the mapping
 * call a failed query returns 0, while a point that cannot be placed returns 1 with *mapped left
 * at 0.
 */
#include "unfold/developed_point_map.h"

#include <cmath>

#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/frame_sequence.h"

namespace {

// Start value for the nearest-piece search, 100000; a piece farther away than that is never
// chosen.
constexpr double kNoPieceDistance = 1 / 1e-5;  // farther than any piece of a strip

TWVector3 Snapped(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}

double DistanceToLine(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double foot[3];
  TWProjectPointOntoLine(p, origin, direction, foot);
  return TWDistance(p, TWPointFrom(foot));
}

}  // namespace

bool TWSMIsDegenerateTriangle(const TWPoint3 &A, const TWPoint3 &B, const TWPoint3 &C) {
  if (TWSMArePointsCoincident(A, B) || TWSMArePointsCoincident(B, C) || TWSMArePointsCoincident(C, A)) return true;
  const TWVector3 sides[3] = {B - A, C - B, A - C};
  int shortest = 0;
  for (int i = 1; i < 3; ++i)
    if (TWLength(sides[i]) < TWLength(sides[shortest])) shortest = i;
  // The two longer sides are compared, since position error turns a short side's direction the
  // most. With side 2 shortest, indices 3 % 3 = 0 and 4 % 3 = 1 are taken. The inner fabs below
  // makes opposite directions count as one line.
  const TWVector3 u = Snapped(sides[(shortest + 1) % 3]), v = Snapped(sides[(shortest + 2) % 3]);
  // |1 - |dot|| below this: the sides run along one line
  return std::fabs(1 - std::fabs(TWDot(u, v))) < tw::kLinearTolerance;
}

// Compares the directions from the point to its feet on the two rails: between the rails they
// point apart and the dot product is negative, outside they point the same way. The rails count as
// endless lines, so nothing here limits the point along the strip.
int TWSMIsPointBetweenStripRails(const TWPoint3 &p, const TWPoint3 quad[4]) {
  const TWPoint3 &P0 = quad[0], &P1 = quad[1], &P2 = quad[2], &P3 = quad[3];
  double f1[3], f2[3];
  TWProjectPointOntoLine(p, P0, TWUnitVector(P1 - P0), f1);
  TWProjectPointOntoLine(p, P2, TWUnitVector(P3 - P2), f2);
  return TWDot(TWUnitVector(TWPointFrom(f1) - p), TWUnitVector(TWPointFrom(f2) - p)) < 0 ? 1 : 0;
}

int TWSMLocatePointOnFlatStrip(const TWPoint3 &p, const TWFrameSequence *flat, int *frame, int *onLine) {
  *onLine = 0;
  *frame = -1;
  double best = kNoPieceDistance;
  const int count = flat->GetFrameCount();
  if (flat->mode == TWFrameModeTriangles) {
    for (int k = 0; k < count; ++k) {
      double d = 0;
      // The strict comparison keeps the lower-numbered triangle when two are equally near, as on a
      // shared side.
      if (flat->GetDistanceToTriangle(p, k, &d) && d < best) {
        best = d;
        *frame = k;
      }
    }
    if (*frame >= 0) {
      // The one rung tested for this triangle: frames 0, 1, 2, 3 give rungs 0, 1, 1, 2. For odd
      // frames this undoes the 2j - 1 by which the flat strip picks a rung's frame.
      const int j = *frame / 2 + (*frame % 2);
      if (j < flat->first.size && j < flat->second.size &&
          TWSMArePointsCollinear(p, flat->first.data[j], flat->second.data[j]))
        *onLine = 1;
    }
    return 1;
  }
  for (int k = 0; k < count; ++k) {
    TWPoint3 quad[4], A{}, B{};
    if (!flat->GetFrameQuad(k, quad, &A, &B)) return 0;
    if (TWSMArePointsCollinear(p, A, B)) {
      const double d = DistanceToLine(p, A, TWUnitVector(B - A));
      if (d < best) {
        best = d;
        *frame = k;
        *onLine = 1;
      }
    }
    const TWPoint3 &P0 = quad[0], &P1 = quad[1], &P2 = quad[2], &P3 = quad[3];
    // Lying on a rail line makes the piece a candidate but does not set onLine, so such a point is
    // still dropped onto the surface later.
    if (TWSMArePointsCollinear(p, P0, P1) || TWSMArePointsCollinear(p, P2, P3)) {
      const double d = std::fmin(DistanceToLine(p, P0, TWUnitVector(P0 - P1)), DistanceToLine(p, P2, TWUnitVector(P2 - P3)));
      if (d < best) {
        best = d;
        *frame = k;
      }
    }
    // The first piece whose rails enclose the point ends the search, whatever distance an earlier
    // candidate had; onLine is not changed here.
    if (TWSMIsPointBetweenStripRails(p, quad)) {
      *frame = k;
      return 1;
    }
  }
  return 1;
}

int TWSMMapFlatPointOntoDevelopedSurface(const TWPoint3 &point, const TWFrameSequence *formed,
                                         const TWFrameSequence *flat, int surface, TWPoint3 *out, int *mapped) {
  *mapped = 0;
  int frame = -1, onLine = 0;
  if (!formed || !flat || !TWSMLocatePointOnFlatStrip(point, flat, &frame, &onLine)) return 0;
  if (frame < 0) {
    // A point off every piece may lie on the strip's first or last line.
    for (const int k : {0, flat->GetFrameCount() - 1}) {
      TWPoint3 quad[4], a{}, b{};
      if (k < 0 || !flat->GetFrameQuad(k, quad, &a, &b)) return 0;
      if (TWSMIsDegenerateTriangle(point, a, b)) {
        frame = k;
        onLine = 1;
        break;
      }
    }
    // Not an error: *mapped stays 0 and the caller decides what a point off the strip means.
    if (frame < 0) return 1;
  }
  TWPoint3 q{};
  if (!formed->FoldOffPiece(frame, point, &q)) return 0;
  // A point on a line of the strip is final once folded back; it needs neither the normal nor the
  // surface.
  if (onLine) {
    *out = q;
    *mapped = 1;
    return 1;
  }
  TWPoint3 at{};
  TWVector3 normal{};
  if (!formed->GetFramePointAndNormal(frame, &at, &normal)) return 0;
  // The hit nearest the point where the line along the piece's normal meets the surface.
  if (!TWIntersectLineWithSurfaceNearest(q, normal, surface, mapped, out)) return 0;
  if (*mapped) return 1;
  // A point on the flat's boundary can come back a chord's sag outside the surface's own edge,
  // where the line passes the surface by: the surface's nearest point stands in.
  int found = 0;
  double from[3], nearest[3], uv[2], distance = 0;
  TWWrite(q, from);
  if (TWRangeGeometryToPosition(surface, from, &found, nearest, uv, &distance)) return 0;
  // Beyond the point tolerance the nearest point is refused, and the call still succeeds with
  // *mapped at 0.
  if (found && distance <= tw::kPointTolerance) {
    *out = TWPointFrom(nearest);
    *mapped = 1;
  }
  return 1;
}

// Rungs are appended to flat, so it should come in empty; after a failed frame query it keeps
// those already added.
int TWSMBuildFlatStripFromFrameSequence(const TWFrameSequence *formed, TWFrameSequence *flat) {
  flat->mode = formed->mode;
  const int m = formed->GetFrameCount();
  if (formed->mode == TWFrameModeTriangles) {
    for (int j = 0; j < formed->n; ++j) {
      TWTmat frame;
      // Rung j is carried by one triangle that touches it: with n = 4 the frames used are 0, 1, 3
      // and 5.
      if (!formed->GetFrame(j == 0 ? 0 : 2 * j - 1, &frame)) return 0;
      flat->AddRung(TWMathTransformPoint(frame, formed->first.data[j]),
                    TWMathTransformPoint(frame, formed->second.data[j]));
    }
    flat->n = formed->n;
    return 1;
  }
  for (int k = 0; k < m; ++k) {
    TWTmat frame;
    if (!formed->GetFrame(k, &frame)) return 0;
    for (int j = 2 * k; j <= 2 * k + 1 && j < formed->first.size; ++j) {
      // Each piece lays down rungs 2k and 2k + 1 with its own frame, but the last one gives only
      // 2k: three pieces yield rungs 0 to 4.
      if (j == 2 * k + 1 && k == m - 1) break;
      flat->AddRung(TWMathTransformPoint(frame, formed->first.data[j]),
                    TWMathTransformPoint(frame, formed->second.data[j]));
    }
  }
  return 1;
}
