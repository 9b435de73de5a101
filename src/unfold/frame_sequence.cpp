#include "unfold/frame_sequence.h"

#include <cmath>
#include <vector>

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

// sin(x) / x, 1 at 0.
double Sinc(double x) { return x == 0 ? 1 : std::sin(x) / x; }

// A rung's developed place: its first point and the unit direction of its ruling.
struct RungPlace {
  TWPoint3 at;
  TWVector3 along;
};

// The signed turn from a to b about the normal.
double TurnAbout(const TWVector3 &a, const TWVector3 &b, const TWVector3 &normal) {
  return std::atan2(TWDot(TWCross(a, b), normal), TWDot(a, b));
}

// The developed first rail's turn over each step, from the chord strip's polygon: the mean of the
// turns at the step's two ends, or the one turn there is at the strip's ends.
std::vector<double> StepTurns(const std::vector<RungPlace> &chord, const TWVector3 &N0) {
  const std::size_t n = chord.size();
  std::vector<double> corner(n, 0.0), step(n - 1, 0.0);
  for (std::size_t j = 1; j + 1 < n; ++j)
    corner[j] = TurnAbout(chord[j].at - chord[j - 1].at, chord[j + 1].at - chord[j].at, N0);
  for (std::size_t j = 0; j + 1 < n; ++j) {
    const bool first = j == 0, last = j + 2 == n;
    if (first && last) break;
    step[j] = first ? corner[1] : last ? corner[j] : (corner[j] + corner[j + 1]) / 2;
  }
  return step;
}

// The rungs' places at the first rail's arc lengths, from their places in the chord strip and the
// developed rail's turn over each step, all in the developed plane (normal N0). Each step keeps
// what the strip has right, the distances along the two rulings from the point where they meet,
// and turns the next ruling about that point (or shifts it square to the rulings when they run
// parallel) until its first point lies as far from the last one as the developed rail's chord over
// the step: the rail's arc times sinc of half the rail's turn.
std::vector<RungPlace> PlacesAtArcs(const std::vector<RungPlace> &chord, const TWVector3 &N0, const double *arcs,
                                    const std::vector<double> &turns) {
  std::vector<RungPlace> placed{chord[0]};
  for (std::size_t j = 0; j + 1 < chord.size(); ++j) {
    // The step in the frame of rung j: x along its ruling, y across.
    const TWVector3 u = chord[j].along, v = TWCross(N0, u);
    const TWVector3 step = chord[j + 1].at - chord[j].at;
    const double dx = TWDot(step, u), dy = TWDot(step, v);
    const double phi = TurnAbout(u, chord[j + 1].along, N0), t = std::tan(phi / 2);
    // How much farther the second point lies along its ruling from where the rulings meet.
    const double slide = dx + dy * t;
    const double want = arcs[j] * Sinc(turns[j] / 2);
    const double across = dx * dx + dy * dy - slide * slide, wanted = want * want - slide * slide;
    const double q = across > 0 && wanted > 0 ? std::sqrt(wanted / across) : 1;
    const double k = phi == 0 ? q : 2 * std::asin(std::fmin(1.0, q * std::sin(std::fabs(phi) / 2))) / std::fabs(phi);
    // The next rung turned by (k - 1) phi about the meeting point, dy (cot phi, 1) back from it.
    const double a = (k - 1) * phi, sag = 2 * std::sin(a / 2) * std::sin(a / 2);
    const double sx = phi == 0 ? 0 : dy * (-sag / std::tan(phi) - std::sin(a));
    const double sy = phi == 0 ? dy * (k - 1) : dy * (std::sin(a) / std::tan(phi) - sag);
    const RungPlace &from = placed.back();
    const TWVector3 side = TWCross(N0, from.along);
    placed.push_back({from.at + (dx + sx) * from.along + (dy + sy) * side,
                      TWUnitVector(std::cos(k * phi) * from.along + std::sin(k * phi) * side)});
  }
  return placed;
}

// The transforms that move each rung from its place in the chord strip to its place at the first
// rail's arc lengths. The chords fall short of the arcs by their sag (3.7e-6 over a quarter turn
// of radius 1.5 in 257 rungs). The rail's turns are read off the chord strip first and then off the
// places found with them, whose chords are the rail's own. On a cylinder or a cone the strip's
// pieces are the surface's own pieces moved rigidly, and the rungs land where the surface develops
// them.
std::vector<TWTmat> ArcLengthCorrections(const std::vector<RungPlace> &chord, const TWVector3 &N0,
                                         const double *arcs) {
  const std::vector<RungPlace> placed =
      PlacesAtArcs(chord, N0, arcs, StepTurns(PlacesAtArcs(chord, N0, arcs, StepTurns(chord, N0)), N0));
  std::vector<TWTmat> out;
  for (std::size_t j = 0; j < chord.size(); ++j) {
    const TWVector3 from[3] = {chord[j].along, TWCross(N0, chord[j].along), N0};
    const TWVector3 to[3] = {placed[j].along, TWCross(N0, placed[j].along), N0};
    const TWMatrix3 R = AxesOntoAxes(from, to);
    out.push_back(RigidTmat(R, placed[j].at - TWMathTransformPoint(RigidTmat(R, TWVector3{0, 0, 0}), chord[j].at)));
  }
  return out;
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
  // The hinged tangent planes overshoot the arcs as the chords fall short of them; with a hinge
  // between every two rulings each frame holds one ruling, which goes where the arcs put it.
  const int rulings = frames.size;
  if (rulings < 2 || firstRailArcs.size != rulings - 1 || n != 2 * rulings - 1) return 1;
  std::vector<RungPlace> places;
  for (int k = 0; k < rulings; ++k) {
    const TWPoint3 at = TWMathTransformPoint(frames.data[k], f[2 * k]);
    places.push_back({at, TWUnitVector(TWMathTransformPoint(frames.data[k], s[2 * k]) - at)});
  }
  const TWVector3 N0 = TWUnitVector(TWCross(s[0] - f[0], f[1] - f[0]));
  const std::vector<TWTmat> moved = ArcLengthCorrections(places, N0, firstRailArcs.data);
  for (int k = 0; k < rulings; ++k)
    frames.data[k] = TWMathTmatProduct(frames.data[k], moved[static_cast<std::size_t>(k)]);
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
  std::vector<RungPlace> places{{firstDev, TWUnitVector(secondDev - firstDev)}};
  for (int j = 0; j + 1 < n; ++j) {
    const TWPoint3 nextFirst = lay(f[j], s[j], f[j + 1], firstDev, secondDev);
    secondDev = lay(f[j + 1], s[j], s[j + 1], nextFirst, secondDev);
    firstDev = nextFirst;
    places.push_back({firstDev, TWUnitVector(secondDev - firstDev)});
  }
  if (firstRailArcs.size != n - 1) return 1;
  // Triangle 2j has rung j for its first edge and triangle 2j + 1 has rung j + 1: each frame puts
  // its own rung in place, so both frames beside a rung agree on it.
  const std::vector<TWTmat> moved = ArcLengthCorrections(places, N0, firstRailArcs.data);
  for (int j = 0; j + 1 < n; ++j) {
    frames.data[2 * j] = TWMathTmatProduct(frames.data[2 * j], moved[static_cast<std::size_t>(j)]);
    frames.data[2 * j + 1] = TWMathTmatProduct(frames.data[2 * j + 1], moved[static_cast<std::size_t>(j + 1)]);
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

TWVector3 TWFrameSequence::CornerShare(int k, const TWPoint3 &developed) const {
  const TWVector3 none{0, 0, 0};
  if (mode != TWFrameModeTriangles || firstRailArcs.size != n - 1 || k < 0 || k >= GetFrameCount()) return none;
  // Triangle 2j keeps rung j and misses first[j + 1], which frame 2j + 1 puts in place; triangle
  // 2j + 1 keeps rung j + 1 and misses second[j], which frame 2j puts in place.
  const int j = k / 2;
  const bool even = k % 2 == 0;
  const TWPoint3 X = even ? first.data[j] : first.data[j + 1], Y = even ? second.data[j] : second.data[j + 1];
  const TWPoint3 V = even ? first.data[j + 1] : second.data[j];
  TWTmat own, other;
  if (!GetFrame(k, &own) || !GetFrame(even ? k + 1 : k - 1, &other)) return none;
  const TWPoint3 x = TWMathTransformPoint(own, X), y = TWMathTransformPoint(own, Y), v = TWMathTransformPoint(own, V);
  const TWVector3 m = TWCross(y - x, v - x);
  const double area = TWDot(m, m);
  if (area <= 0) return none;
  const double weight = TWDot(TWCross(y - x, developed - x), m) / area;
  return weight * (TWMathTransformPoint(other, V) - v);
}

TWPoint3 TWFrameSequence::DevelopOnPiece(int k, const TWPoint3 &point) const {
  TWTmat frame;
  if (!GetFrame(k, &frame)) return point;
  const TWPoint3 developed = TWMathTransformPoint(frame, point);
  return developed + CornerShare(k, developed);
}

int TWFrameSequence::FoldOffPiece(int k, const TWPoint3 &flat, TWPoint3 *out) const {
  TWTmat frame, inverse;
  if (!GetFrame(k, &frame) || TWMathTmatInverse(frame, &inverse)) return 0;
  // The share is read where the point lies; where the rigid frame puts it differs by the share,
  // a sag's worth, which moves the share by its square.
  *out = TWMathTransformPoint(inverse, flat - CornerShare(k, flat));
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
