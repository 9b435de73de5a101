// Small geometric steps that the rebuild of deformed faces repeats: points, tangents and
// normals read from the kernel, lines and wires made, the sweep of a profile along a curve, and
// iso curves. Every curve, wire or body handed out is new and the caller's.
#pragma once

#include <qz/qz.h>

#include "base/tw_vectors.h"
#include "math/tw_math.h"

namespace twdeform {

// Status of a sweep the kernel refuses at its path or profile vertices.
inline constexpr int kRefusedSweep = static_cast<int>(0x807B0023);

struct EdgeRead {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  TWPoint3 start{}, end{};  // in curve order
  double t0 = 0, t1 = 0;
  bool sense = true;  // the edge runs along its curve
};
bool ReadEdge(QZ_tag_t edge, EdgeRead *g);

bool CurvePoint(QZ_tag_t curve, double t, TWPoint3 *p, TWVector3 *tangent = nullptr);
// The parameter of the point on the curve; false when it is off the curve.
bool CurveParam(QZ_tag_t curve, const TWPoint3 &p, double *t);
// The closest point of the geometry (curve or surface) to p, its distance and curve parameter.
bool ClosestOnGeom(QZ_tag_t geom, const TWPoint3 &p, TWPoint3 *closest, double *distance = nullptr,
                   double *param = nullptr);
// The surface normal at the point (parameterised on the surface, or at its closest point).
bool SurfaceNormal(QZ_tag_t surface, const TWPoint3 &p, TWVector3 *normal);
QZ_class_t ClassOf(QZ_tag_t entity);
// The face's surface, 0 when it cannot be read.
QZ_tag_t SurfaceOf(QZ_tag_t face);
bool IsLine(QZ_tag_t curve);
bool IsCircle(QZ_tag_t curve);
// A line, or a curve of another class that runs straight over its interval (an iso curve of a
// swept surface along its straight path).
bool IsStraight(QZ_tag_t curve);
// A line through p along the direction.
QZ_tag_t MakeLine(const TWPoint3 &p, const TWVector3 &direction);
// A wire body of the curve between the two parameters; 0 on failure.
QZ_tag_t WireOfCurve(QZ_tag_t curve, double t0, double t1);
// A wire of the straight segment from a to b (0 when they coincide).
QZ_tag_t SegmentWire(const TWPoint3 &a, const TWPoint3 &b);
// Sweeps the profile wire along a wire of a copy of the path curve over its interval; the
// swept body in *body. 0, kRefusedSweep for a refused vertex, or 0x80004005.
int SweepAlongCurve(QZ_tag_t profile, QZ_tag_t path, QZ_tag_t faceSurface, QZ_tag_t *body);
// The iso curve of the surface through the point: constant v (running in u) when runsInU,
// else constant u. 0 on failure.
QZ_tag_t IsoCurveThrough(QZ_tag_t surface, const TWPoint3 &p, bool runsInU);
// The two iso tangents at the point: along u (constant-v line) and along v.
bool IsoTangents(QZ_tag_t surface, const TWPoint3 &p, TWVector3 *tanU, TWVector3 *tanV);

}  // namespace twdeform
