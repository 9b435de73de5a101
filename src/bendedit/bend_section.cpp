// The outline of a rebuilt bend's outer face: where it meets each flange and how each end closes
// (plain, square, or slanted with an extra point where a straight run meets the arc).
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_rebuild.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "moniker/cf_attribute.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/points_lines_arcs.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

using tw::kLinearTolerance;
// A run on a flange shorter than this vanishes.
constexpr double kVanishingRun = tw::kKernelFitTolerance;
// A curved contour-flange end shorter than this many radii keeps its ends.
constexpr double kShortCurvedEndRadii = 2.01;

// A zero vertex fails just like a kernel error, and *p is then left as it was.
bool Point(int vertex, TWPoint3 *p) {
  double v[3];
  if (!vertex || TWGetVertexPoint(vertex, v)) return false;
  *p = TWPointFrom(v);
  return true;
}

// Drops p square onto the line through on. The direction may have any length but zero, because it
// is normalised before the offset is measured along it.
TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &on, const TWVector3 &along) {
  const TWVector3 u = TWUnitVector(along);
  return on + TWDot(p - on, u) * u;
}

double DistanceToLine(const TWPoint3 &p, const TWPoint3 &on, const TWVector3 &along) {
  return TWDistance(p, Foot(p, on, along));
}

// The sign of n does not matter, but a must be a unit vector. The tolerance applies to the cosine,
// not the angle: near zero, 1 - cos is about half the angle squared, so fairly visible tilts still
// pass.
bool ParallelTo(const TWVector3 &n, const TWDirection3 &a) {
  return std::fabs(1 - std::fabs(TWDot(TWUnitVector(n), a))) < kLinearTolerance;
}

// Whether F lies between the edge's ends: the directions from its two ends towards F oppose.
bool Between(const TWPoint3 &F, const TWPoint3 &end, const TWPoint3 &otherEnd) {
  // With ends at 0 and 10, F at 3 gives 3 * -7 < 0 and lies between; F at 12 gives 12 * 2 > 0 and
  // does not. F on an end gives 0 and counts as outside.
  return TWDot(F - end, F - otherEnd) < 0;
}

int HasCF(int face, int *flag = nullptr) {
  int f = 0;
  const int has = TWSMHasCFAttribute(face, nullptr, &f);
  if (flag) *flag = f;
  return has;
}

// The faces of an edge: the flange's (sheet-metal face or bend) and the other (the cut face).
bool FacesOfEdge(int edge, int *F, int *T) {
  // Succeeds only when the edge has one face of each kind; an edge between two flange or bend
  // faces leaves T at 0 and fails.
  std::vector<int> faces;
  if (TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces)) return false;
  *F = *T = 0;
  for (int f : faces) {
    if (TWSMHasSMFaceAttribute(f, nullptr) || TWSMHasSMBendAttribute(f, nullptr)) {
      if (!*F) *F = f;
    } else {
      *T = f;
    }
  }
  return *F && *T;
}

// The flange's end face at the vertex: planar, beside the flange face, not marked with its own tag.
int EndFace(int vertex, int F, int T) {
  // The first face that passes wins. A result of 0 is no error: the section builder then squares
  // that end off.
  for (int g : TWTopologyOf(vertex, TWFaceClass)) {
    if (g == F || g == T || !TWVYIsPlanar(g) || !TWSMIsFaceOfEntity(F, g)) continue;
    if (TWSMHasTemporarySMIndexAttributeValue(g, g)) continue;
    return g;
  }
  return 0;
}

}  // namespace

// Half the chord over the radius is the sine of half the angle, so h = R / 2 gives 60 degrees, or
// 300 when the bend turns past half a turn. The same chord fits both, hence the side test at the
// end.
double TWSMBendSectionAngle(const TWPoint3 &P1, const TWPoint3 &P2, const TWVector3 &d1, const TWVector3 &nF1,
                            const TWVector3 &nT1, double h, double R) {
  // Rounding can push h a little above R near half a turn; without the clamp asin would return
  // NaN.
  const double theta = 2 * std::asin(std::min(1.0, h / R));
  const TWPoint3 O = P1 - R * TWUnitVector(nF1);
  // The foot of P1 on the far edge's line takes out any offset along the bend, so edges that start
  // at different places still give the true chord direction.
  const TWPoint3 M = P1 + h * TWUnitVector(Foot(P1, P2, d1) - P1);
  // The chord's middle seen from the axis lies the way the bend leaves the first flange while the
  // bend turns less than half a turn, and behind the axis beyond it. (Its side of the first
  // flange's normal says nothing: the middle of any arc lies on the flange's side of the axis.)
  return TWDot(M - O, nT1) < 0 ? 2 * tw::kPi - theta : theta;
}

// Returns 1 when the end must keep both its corners as they are. The end's edge on bendFace is
// found by the vertices' index markers, not their tags, so both vertices need markers beforehand;
// without them the answer is 0 unless the bend's own flag has already settled it.
int TWSMIsPlainBendEnd(int vertexA, int vertexB, int bendFace, double R) {
  int flag = 0;
  const bool cf = HasCF(bendFace, &flag) != 0;
  if (cf && flag) return 1;
  int ia = 0, ib = 0;
  if (!TWSMGetSMTempIndex(vertexA, &ia) || !TWSMGetSMTempIndex(vertexB, &ib)) return 0;
  std::vector<int> edges;
  if (TWAskKernelList(QZ_FACE_ask_edges, bendFace, &edges)) return 0;
  for (int e : edges) {
    std::array<QZ_tag_t, 2> v{};
    if (QZ_EDGE_ask_vertices(e, v.data())) return 0;
    int j0 = 0, j1 = 0;
    if (!v[0] || !v[1] || !TWSMGetSMTempIndex(v[0], &j0) || !TWSMGetSMTempIndex(v[1], &j1)) continue;
    // An edge may run either way, so both orders match. The first match decides the result, and
    // later edges are not looked at.
    if (!((j0 == ia && j1 == ib) || (j0 == ib && j1 == ia))) continue;
    const int across = TWSMGetOtherFaceOfEdge(e, bendFace);
    if (!across) return 0;
    int role = 0;
    if (TWSMHasCloseCornerAttributeFwd(across, &role) && role == TWSMCornerRoleOpenedFace) return 1;
    TWPoint3 pa, pb;
    // Two points straight across an arc are at most 2 R apart, so this limit takes in every such
    // end and turns down those whose corners are also far apart along the axis.
    if (cf && !TWVYIsPlanar(across) && Point(vertexA, &pa) && Point(vertexB, &pb) &&
        TWDistance(pa, pb) < kShortCurvedEndRadii * R)
      return 1;
    return 0;
  }
  return 0;
}

// Places a point of the flat layout on the arc: X keeps its position along the axis, takes A's
// place around it, and is then turned by the share f of theta towards B. Returns 1 on success and
// 0 on failure, unlike the kernel's codes.
int TWSMRotateSectionPoint(const TWPoint3 &A, const TWPoint3 &B, const TWPoint3 &O, const TWDirection3 &a,
                           const TWPoint3 &X, double theta, double f, TWPoint3 *C) {
  const TWVector3 axis = TWAsVector(a);
  const TWVector3 rA = TWUnitVector(A - Foot(A, O, axis)), rB = TWUnitVector(B - Foot(B, O, axis));
  const TWVector3 n = TWUnitVector(TWCross(rA, rB));
  double phi = f * theta;
  // The cross product tells which way the shorter turn from A to B goes around the axis. Past half
  // a turn the bend goes the longer way, so the sign flips once more: at 270 degrees the cross
  // product sees the 90 degrees on the other side.
  if (TWDot(n, axis) <= 0) phi = -phi;
  if (theta > tw::kPi) phi = -phi;
  const QZ_VECTOR_t position = TWToKernel(O), direction = TWToKernel(a);
  QZ_tag_t rotation = 0;
  if (QZ_TRANSF_create_rotation(&position, &direction, phi, &rotation)) return 0;
  CTWScratchEntity owner(rotation);
  QZ_TRANSF_sf_t sf{};
  if (QZ_TRANSF_ask(rotation, &sf)) return 0;
  // The kernel's matrix acts on column vectors; the math library's on rows.
  double rows[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) rows[4 * j + i] = sf.matrix[i][j];
  TWTmat t{};
  if (TWMathTmatFromMatrix4(rows, &t)) return 0;
  *C = TWMathTransformPoint(t, Foot(X, A, n));
  return 1;
}

// Finds for each end k a corner A on the first edge, a corner B on the second and, where needed, a
// point C between them. The caller must clear sixPoints and trim first: they are only ever set to
// 1 here, and sixPoints is read at the end. dirs stays untouched when neither flange has the
// attribute.
int TWSMBuildBendSectionGeometry(int E1, int E2, int bendFace, TWDirection3 a, double T, double R, double NF,
                                 TWSMBendSectionPoints *points, int *sixPoints, int *trim, double dirs[6]) {
  int F1 = 0, T1 = 0, F2 = 0, T2 = 0;
  if (!FacesOfEdge(E1, &F1, &T1) || !FacesOfEdge(E2, &F2, &T2)) return TW_E_FAIL;
  TWVector3 nF1, nF2, nT1, nT2;
  if (!TWGetFaceUnitNormal(F1, &nF1) || !TWGetFaceUnitNormal(F2, &nF2) || !TWGetFaceUnitNormal(T1, &nT1) ||
      !TWGetFaceUnitNormal(T2, &nT2))
    return TW_E_FAIL;
  std::array<QZ_tag_t, 2> V1{}, V2{};
  if (QZ_EDGE_ask_vertices(E1, V1.data()) || QZ_EDGE_ask_vertices(E2, V2.data())) return TW_E_FAIL;
  TWPoint3 P1[2], P2[2];
  if (!Point(V1[0], &P1[0]) || !Point(V1[1], &P1[1]) || !Point(V2[0], &P2[0]) || !Point(V2[1], &P2[1]))
    return TW_E_FAIL;
  const TWVector3 d1 = TWUnitVector(P1[1] - P1[0]);
  TWVector3 d2 = TWUnitVector(P2[1] - P2[0]);
  // Both edges must run the same way so that index k means the same end on each. The vertices swap
  // with the points because end faces are looked up from them.
  if (TWDot(d1, d2) < 0) {
    std::swap(P2[0], P2[1]);
    std::swap(V2[0], V2[1]);
    d2 = -d2;
  }
  const TWVector3 axis = TWAsVector(a);

  // The arc between the far edges.
  const double h = 0.5 * TWSMGetTopolDistance(E1, E2);
  const double theta = TWSMBendSectionAngle(P1[0], P2[0], d1, nF1, nT1, h, R);
  const TWPoint3 O = P1[0] - R * TWUnitVector(nF1);
  // Arc length at the radius R - (1 - NF) * T. With R = 3, T = 1, NF = 0.5 and a quarter turn it
  // is 2.5 * 1.571 = 3.93.
  const double L = (R - (1 - NF) * T) * theta;

  // The second flange unfolded into the first one's plane.
  const TWPoint3 landing = Foot(P2[0], P1[0], d1) + L * TWUnitVector(nT1);
  int frameError = 0;
  const TWTmat develop = TWMathFrameToFrameTmat(P2[0], axis, nF2, landing, axis, nF1, &frameError);
  if (frameError) return TW_E_FAIL;

  const TWPoint3 N = O + R * TWUnitVector(nT1 + nT2);
  const bool cf1 = HasCF(F1) != 0, cf2 = HasCF(F2) != 0;
  TWPoint3 A[2], B[2], C[2];
  bool extra[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    const TWPoint3 P = P1[k], Q = P2[k], Pother = P1[1 - k], Qother = P2[1 - k];
    const int G1 = EndFace(V1[k], F1, T1), G2 = EndFace(V2[k], F2, T2);
    TWVector3 nG1{}, nG2{}, u1{}, u2{};
    if (G1) {
      if (!TWGetFaceUnitNormal(G1, &nG1)) return TW_E_FAIL;
      // The end face meets the flange along this direction; the sign is chosen so that it leads
      // off the flange into the bend.
      u1 = TWUnitVector(TWCross(nF1, nG1));
      if (TWDot(u1, nT1) < 0) u1 = -u1;
    }
    if (G2) {
      if (!TWGetFaceUnitNormal(G2, &nG2)) return TW_E_FAIL;
      u2 = TWUnitVector(TWCross(nF2, nG2));
      if (TWDot(u2, nT2) < 0) u2 = -u2;
    }
    TWVector3 dir{};
    bool setDir = true;
    if (cf1 && cf2)
      dir = TWUnitVector(TWCross(u1, u2));
    else if (cf1)
      dir = nG1;
    else if (cf2)
      dir = nG2;
    else
      setDir = false;
    if (setDir) TWWrite(dir, dirs + 3 * k);

    // Narrows the wider side to the other. If the first edge starts at 0 and the second at 2, A
    // moves to 2; if they start the other way round, B moves instead.
    const auto squareEnd = [&] {
      const TWPoint3 F = Foot(Q, P, d1);
      if (TWMathPointsEqual(F, P)) {
        A[k] = P, B[k] = Q;
      } else if (Between(F, P, Pother)) {
        A[k] = F, B[k] = Q;
      } else {
        A[k] = P, B[k] = Foot(P, Q, d2);
      }
    };
    // The fallback of a slanted end whose runs do not add up to the developed length.
    const auto slantedFallback = [&] {
      const TWPoint3 F = Foot(Q, P, d1);
      if (TWMathPointsEqual(F, P)) {
        A[k] = P, B[k] = Q;
      } else if (Between(F, P, Pother)) {
        TWPoint3 Fp = F;
        if (TWDot(nT2, nG2) < 0) {
          const double alpha = TWMathAngle(u2, -nT1);
          const TWPoint3 Y = Q + (L / std::cos(alpha)) * u2;
          Fp = Foot(Y, P, d1);
          if (!Between(Fp, P, Pother)) Fp = P;
        }
        A[k] = Fp, B[k] = Q;
      } else {
        TWPoint3 G = Foot(P, Q, d2);
        // Here the flange widens towards the bend. Its end line is carried on until it has crossed
        // L, which at a 60 degree slant takes a step of 2 L, and B goes where that lands, or stays
        // at Q if it falls off the second edge.
        if (TWDot(nT1, nG1) < 0) {
          const double alpha = TWMathAngle(u1, nT1);
          const TWPoint3 Y = P + (L / std::cos(alpha)) * u1;
          G = Foot(Y, Q, d2);
          if (!Between(G, Q, Qother)) G = Q;
        }
        A[k] = P, B[k] = G;
      }
    };

    // The order matters: a plain end keeps its corners even if its end faces are slanted or
    // absent, and the slanted case below relies on both G1 and G2 being there.
    if (TWSMIsPlainBendEnd(V1[k], V2[k], bendFace, R) == 1) {
      A[k] = P, B[k] = Q;
    } else if (!G1 || !G2 || (ParallelTo(nG1, a) && ParallelTo(nG2, a))) {
      squareEnd();
    } else {
      const TWPoint3 Qd = TWMathTransformPoint(develop, Q);
      const TWVector3 u2d = TWMathTransformVector(develop, u2);
      double x[3];
      int failed = 1;
      TWSMIntersectLines2D(TWSMLines2DArgs{P, P + u1, Qd, Qd + u2d, x, &failed});
      bool done = false;
      if (!failed) {
        const TWPoint3 X = TWPointFrom(x);
        const double s1 = DistanceToLine(X, P, axis), s2 = DistanceToLine(X, Qd, axis);
        // The runs add up to L only if the crossing lies between the two bend lines. With L = 4, a
        // crossing 1 inside gives 1 + 3 = 4, but one 1 before the first line gives 1 + 5 = 6 and
        // goes to the fallback.
        if (std::fabs(L - (s1 + s2)) < kLinearTolerance) {
          // The crossing sits on a bend line, so one straight run spans the bend and no extra
          // point is needed. If an end face is square to the axis and no relief, done stays false
          // and the fallback decides.
          if (s1 <= kVanishingRun || s2 <= kVanishingRun) {
            const auto keeps = [&](int G, const TWVector3 &nG) {
              return !ParallelTo(nG, a) || TWSMIsSTSMBendReliefEntity(G, 0);
            };
            if (keeps(G1, nG1) && keeps(G2, nG2)) {
              A[k] = P, B[k] = Q;
              done = true;
            }
          } else {
            A[k] = P, B[k] = Q;
            // The run s1 out of L becomes the same share of the angle: 1 of 4 on a 90 degree bend
            // puts C at 22.5 degrees.
            if (TWSMRotateSectionPoint(P, Q, O, a, X, theta, s1 / L, &C[k]) != 1) return TW_E_FAIL;
            extra[k] = true;
            *sixPoints = 1;
            done = true;
          }
        }
      }
      if (!done) slantedFallback();
    }
    // An end without its own extra point gets one at the middle of the arc, so that both ends have
    // three points if the other end needs six in all.
    if (!extra[k]) C[k] = Foot(TWMidpoint(A[k], B[k]), N, axis);
  }

  // The points go round the outline: across the bend at end 0, along the second edge, and back
  // across at end 1.
  if (*sixPoints) {
    points->P[0] = A[0], points->P[1] = C[0], points->P[2] = B[0];
    points->P[3] = B[1], points->P[4] = C[1], points->P[5] = A[1];
  } else {
    points->P[0] = A[0], points->P[1] = B[0], points->P[2] = B[1], points->P[3] = A[1];
    int flag = 0;
    if (HasCF(bendFace, &flag) && flag == 0 && cf1 && cf2) *trim = 1;
  }
  return TW_OK;
}
