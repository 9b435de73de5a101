#include "unfold/frame_sequence.h"

#include <cmath>

#include "base/tw_vectors.h"

namespace {

// Nearly opposite facet normals (within this angle of pi) are a small turn the other way.
constexpr double kOppositeNormals = 0.05;
// A triangle whose edge cross product is shorter than this has no plane.
constexpr double kDegenerateTriangle = 1e-10;
// Below this length the y axis crossed with the plane normal gives no direction.
constexpr double kNoDirection = 1e-12;

TWTmat RigidTmat(const TWMatrix3 &m, const TWVector3 &t) { return TWMathMakeTmat(m, t, 1.0, 1, 0, 0); }

// The rotation whose rows carry (a0, a1, a2) onto (b0, b1, b2): A^T B for row vectors.
TWMatrix3 AxesOntoAxes(const TWVector3 a[3], const TWVector3 b[3]) {
  TWMatrix3 m{};
  for (int k = 0; k < 3; ++k) {
    const double ak[3] = {a[k].x, a[k].y, a[k].z}, bk[3] = {b[k].x, b[k].y, b[k].z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m.m[i][j] += ak[i] * bk[j];
  }
  return m;
}

}  // namespace

void TWFrameSequence::AddRung(const TWPoint3 &a, const TWPoint3 &b) {
  first.Add(a);
  second.Add(b);
  n = first.size;
}

int TWFrameSequence::GetFrameCount() const {
  if (mode == TWFrameModeTriangles) return 2 * n - 2;
  if (mode == TWFrameModeHinged) return (n + 1) / 2;
  return -1;
}

int TWFrameSequence::Build() {
  if (mode == TWFrameModeHinged) return BuildHinged();
  if (mode == TWFrameModeTriangles) return BuildTriangles();
  return 0;
}

int TWFrameSequence::BuildHinged() {
  frames.FreeData();
  if (n == 0) return 1;
  frames.Add(TWMathIdentityTmat());
  const TWPoint3 *f = first.data, *s = second.data;
  for (int i = 2; i < n; i += 2) {
    const TWTmat F = frames.data[i / 2 - 1];
    const TWVector3 N1 = TWUnitVector(TWCross(s[i - 2] - f[i - 2], f[i - 1] - f[i - 2]));
    const TWVector3 N2 = TWUnitVector(TWCross(s[i - 1] - f[i - 1], f[i] - f[i - 1]));
    double angle = std::fabs(TWSafeAcos(TWDot(N1, N2)));
    if (std::fabs(angle - tw::kPi) < kOppositeNormals) angle = std::fabs(angle - tw::kPi);
    TWVector3 h = TWUnitVector(f[i - 1] - s[i - 1]);
    if (TWDot(h, TWUnitVector(TWCross(N2, N1))) < 0) h = -h;
    const TWPoint3 hinge = TWMathTransformPoint(F, f[i - 1]);
    const TWVector3 axis = TWMathTransformVector(F, h);
    frames.Add(TWMathTmatProduct(F, TWMathRotationTmat(hinge, axis, angle)));
  }
  return 1;
}

int TWFrameSequence::BuildTriangles() {
  if (n < 2) return 1;
  const TWPoint3 *f = first.data, *s = second.data;
  const TWVector3 N0 = TWUnitVector(TWCross(TWUnitVector(f[1] - f[0]), TWUnitVector(s[0] - f[0])));
  normals.FreeData();
  frames.FreeData();

  TWVector3 Z = N0.z < 0 ? -N0 : N0;
  TWVector3 X = TWCross(TWVector3{0, 1, 0}, Z);
  // A plane square to y: any axis across Z keeps it on x-y; x is the one that is.
  X = TWLength(X) < kNoDirection ? TWVector3{1, 0, 0} : TWUnitVector(X);
  const TWVector3 Y = TWUnitVector(TWCross(Z, X));
  // The turn is about the first rung's first point, not the origin: the strip's first rung, where
  // the stationary side joins it, keeps its place (about the origin a rung off it would move by its
  // distance times the tilt of triangle 0, some 1e-3 on a bend of 257 rungs).
  const TWTmat turn = RigidTmat(TWMathMakeMatrix3(X, Y, Z, 0), TWVector3{0, 0, 0});
  finalTransform = RigidTmat(TWMathMakeMatrix3(X, Y, Z, 0), f[0] - TWMathTransformPoint(turn, f[0]));

  TWPoint3 firstDev = f[0], secondDev = s[0];
  auto lay = [&](const TWPoint3 &P, const TWPoint3 &Q, const TWPoint3 &V, const TWPoint3 &Pd, const TWPoint3 &Qd) {
    const TWVector3 e = TWUnitVector(Q - P), nrm = TWUnitVector(TWCross(TWUnitVector(V - P), e)), w = TWUnitVector(TWCross(e, nrm));
    const TWVector3 ed = TWUnitVector(Qd - Pd), wd = TWUnitVector(TWCross(ed, N0));
    const TWVector3 from[3] = {w, e, nrm}, to[3] = {wd, ed, N0};
    const TWMatrix3 R = AxesOntoAxes(from, to);
    const TWTmat rotation = RigidTmat(R, TWVector3{0, 0, 0});
    const TWTmat frame = RigidTmat(R, Pd - TWMathTransformPoint(rotation, P));
    frames.Add(frame);
    normals.Add(nrm);
    return TWMathTransformPoint(frame, V);
  };
  for (int j = 0; j + 1 < n; ++j) {
    const TWPoint3 nextFirst = lay(f[j], s[j], f[j + 1], firstDev, secondDev);
    secondDev = lay(f[j + 1], s[j], s[j + 1], nextFirst, secondDev);
    firstDev = nextFirst;
  }
  return 1;
}

int TWFrameSequence::GetStoredFrame(int k, TWTmat *out) const {
  *out = frames.data[k];
  return 1;
}

int TWFrameSequence::GetFrame(int k, TWTmat *out) const {
  *out = mode == TWFrameModeTriangles ? TWMathTmatProduct(frames.data[k], finalTransform) : frames.data[k];
  return 1;
}

int TWFrameSequence::GetLastFrame(TWTmat *out) const {
  const int count = GetFrameCount();
  if (count <= 0 || frames.size < count) return 0;
  return GetFrame(count - 1, out);
}

int TWFrameSequence::GetFramePointAndNormal(int k, TWPoint3 *point, TWVector3 *normal) const {
  const int count = GetFrameCount();
  if (k < 0 || k >= count) return 0;
  const TWPoint3 *f = first.data, *s = second.data;
  if (mode == TWFrameModeTriangles) {
    *point = k % 2 ? s[k / 2] : f[k / 2];
    *normal = normals.data[k];
    return 1;
  }
  if (n < 2) return 0;
  const int i = 2 * k;
  *point = f[i];
  if (k == count - 1 && count > 1)
    *normal = TWUnitVector(TWCross(s[i - 1] - f[i - 1], f[i - 1] - f[i]));
  else
    *normal = TWUnitVector(TWCross(s[i + 1] - f[i + 1], f[i] - f[i + 1]));
  return 1;
}

int TWFrameSequence::GetFrameQuad(int k, TWPoint3 quad[4], TWPoint3 *a, TWPoint3 *b) const {
  const int count = GetFrameCount();
  if (k < 0 || k >= count) return 0;
  const TWPoint3 *f = first.data, *s = second.data;
  int lo = 0, hi = 0;
  if (mode == TWFrameModeTriangles) {
    lo = k / 2;
    hi = lo + 1;
    *a = f[lo];
    *b = s[lo];
  } else {
    if (n < 2) return 0;
    *a = f[2 * k];
    *b = s[2 * k];
    if (k == 0) {
      lo = 0;
      hi = 1;
    } else if (k == count - 1) {
      lo = 2 * k - 1;
      hi = 2 * k;
    } else {
      lo = 2 * k - 1;
      hi = 2 * k + 1;
    }
  }
  quad[0] = f[lo];
  quad[1] = s[lo];
  quad[2] = f[hi];
  quad[3] = s[hi];
  return 1;
}

int TWFrameSequence::GetDistanceToTriangle(const TWPoint3 &P, int k, double *distance) const {
  const int j = k / 2;
  const TWPoint3 V[3] = {second.data[j], first.data[j + 1], k % 2 ? second.data[j + 1] : first.data[j]};
  const TWVector3 e[3] = {V[1] - V[0], V[2] - V[1], V[0] - V[2]};
  const TWVector3 m = TWCross(e[0], e[1]);
  if (TWLength(m) < kDegenerateTriangle) return 0;
  const TWVector3 u = TWUnitVector(m);
  for (int i = 0; i < 3; ++i) {
    const TWVector3 c = TWUnitVector(TWCross(e[i], u)), d = P - V[i];
    const double side = TWDot(d, c);
    if (side < 0) continue;
    const double t = TWDot(d, e[i]);
    if (t <= 0)
      *distance = TWLength(d);
    else if (t > TWDot(e[i], e[i]))
      *distance = TWDistance(P, V[(i + 1) % 3]);
    else
      *distance = std::sqrt(TWDot(d, u) * TWDot(d, u) + side * side);
    return 1;
  }
  *distance = std::fabs(TWDot(P - V[0], u));
  return 1;
}

int TWFindNearestFrame(const TWPoint3 &point, const TWFrameSequence *sequence, int *index) {
  *index = -1;
  double best = 4294967295.0;
  const int count = sequence->GetFrameCount();
  int answer = 1;
  for (int i = 0; i < count; ++i) {
    double distance = 0.0;
    if (sequence->mode == TWFrameModeTriangles) {
      answer = sequence->GetDistanceToTriangle(point, i, &distance);
    } else {
      TWPoint3 p{};
      TWVector3 nrm{};
      if (!sequence->GetFramePointAndNormal(i, &p, &nrm)) return 0;
      // The distance from the point to the line through p along the normal.
      const TWVector3 d = point - p, along = TWUnitVector(nrm);
      distance = TWLength(d - TWDot(d, along) * along);
      answer = 1;
    }
    if (distance < best) {
      best = distance;
      *index = i;
    }
  }
  return answer;
}
