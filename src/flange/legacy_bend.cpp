/*
 * Builds the bend between the marked side face of the part and that of the plate. A rectangle one
 * thickness deep is stood on each side, and the planes of the two side faces are intersected to
 * get the bend's line. Comparing the spans along this line decides between one fill sheet and a
 * bend made from two halves. The end points are first put in a common order, on which all later
 * pairing of first and second ends depends. The rectangles are scratch bodies owned by the public
 * function and released on each way out.
 */
#include "flange/legacy_bend.h"

#include <qz/qz.h>

#include <utility>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "flange/bend_fill.h"
#include "flange/face_strips.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/planar_sheets.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"

namespace {


TWVector3 Snap(TWVector3 v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWVector3{d.x, d.y, d.z};
}
TWPoint3 Along(TWPoint3 p, double s, TWVector3 d) { return TWPoint3{p.x + s * d.x, p.y + s * d.y, p.z + s * d.z}; }
TWPoint3 Foot(TWPoint3 x, TWPoint3 o, TWVector3 d) {
  double f[3];
  TWProjectPointOntoLine(x, o, d, f);
  return TWPoint3{f[0], f[1], f[2]};
}

// Exactly one marked face is accepted. None or several would leave the choice open, so both fail
// and the output stays unwritten.
bool OneMarked(int body, int *face) {
  TAG_LIST found;
  if (KrMSMFindAttributeWithThisId(body, kTWSMFlangeReferenceMarker, &found) != TW_OK) return false;
  const std::vector<int> faces = found.to_vector();
  if (faces.size() != 1) return false;
  *face = faces[0];
  return true;
}

// The start point of the first edge of a wire body.
bool FirstEdgeStart(int wire, TWPoint3 *start) {
  QZ_tag_t edge = 0;
  TWPoint3 end{};
  return QZ_BODY_ask_first_edge(wire, &edge) == 0 && edge && TWSMGetEdgeVertexPoints(edge, start, &end);
}

// The rectangle standing on X1-X2 and reaching t along -m.
bool Rectangle(TWPoint3 X1, TWPoint3 X2, TWVector3 m, double t, int *wire) {
  // With X1 = (0,0,0), X2 = (10,0,0), m = z and t = 2, the corners are (0,0,0), (0,0,-2),
  // (10,0,-2) and (10,0,0).
  const TWPoint3 points[4] = {X1, Along(X1, -t, m), Along(X2, -t, m), X2};
  return TWCreatePlanarWireFromPoints(4, points, wire) == 0 && *wire;
}

// The fill sheet and the two-half unbend geometry take the same bend description; only their
// corner points differ.
template <class Record>
Record SharedBendFields(const TWSMLegacyBendArgs &a, int baseEdge, TWVector3 mark, TWVector3 nA, TWVector3 nF,
                        double width) {
  // Starts zeroed. The remaining corner points differ between the two records and must be filled
  // in by the caller.
  Record r{};
  r.edge = baseEdge;
  r.face = a.baseFace;
  r.markDirection = mark;
  r.xAxis = nA;
  r.unused1 = nF;
  r.bendAngle = a.bendAngle;
  r.bendRadius = a.bendRadius;
  r.neutralFactor = a.neutralFactor;
  r.thickness = a.thickness;
  r.width = width;
  r.P1 = a.P1;
  r.P2 = a.P2;
  r.unused2 = a.secondNamingTag;
  r.featureType = a.featureType;
  r.computeVersion = a.computeVersion;
  // The builder writes the new bend straight through the caller's pointer.
  r.outBody = a.bend;
  return r;
}

int Build(const TWSMLegacyBendArgs &a, int *R1, int *R2) {
  TWPoint3 S1 = a.S1, S2 = a.S2, Q1 = a.Q1, Q2 = a.Q2;
  const TWVector3 dP = Snap(a.P2 - a.P1);
  // Makes both pairs run the same way as P1 to P2. If that is +x, S1 at x = 8 and S2 at x = 2 give
  // a dot product of -1 and are swapped. Without this, first ends would be joined to second ends
  // and the bend would be twisted.
  if (TWDot(Snap(S2 - S1), dP) < 0) std::swap(S1, S2);
  if (TWDot(Snap(Q2 - Q1), dP) < 0) std::swap(Q1, Q2);

  int partSide = 0, plateSide = 0;
  TWVector3 nA{}, nF{};
  if (!OneMarked(*a.body, &partSide) || !TWGetFaceUnitNormal(partSide, &nA)) return TW_E_FAIL;
  nA = Snap(nA);
  if (!OneMarked(*a.plate, &plateSide) || !TWGetFaceUnitNormal(plateSide, &nF)) return TW_E_FAIL;

  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(a.baseFace, partSide, &common)) return TW_E_FAIL;
  const std::vector<int> baseEdges = common.to_vector();
  if (baseEdges.empty()) return TW_E_FAIL;
  const int baseEdge = baseEdges[0];
  TWPoint3 E1{}, E2{};
  if (!TWSMGetEdgeVertexPoints(baseEdge, &E1, &E2)) return TW_E_FAIL;
  const TWVector3 dE = Snap(E2 - E1);
  // The bend's ends are dropped onto the line of the base edge, so the rectangle stands on that
  // line even when P1 and P2 lie off it. The feet are not limited to the edge's own ends.
  const TWPoint3 A1 = Foot(a.P1, E1, dE), A2 = Foot(a.P2, E1, dE);

  // A base face that belongs to a bend is curved and has no single normal, so the direction across
  // its bend edge is used in place of the face normal.
  TWVector3 m{};
  if (TWSMHasSMBendAttribute(a.baseFace, nullptr) ? !TWSMGetDirectionAcrossBendEdge(a.baseFace, &m)
                                                  : !TWGetFaceUnitNormal(a.baseFace, &m))
    return TW_E_FAIL;
  if (!Rectangle(A1, A2, m, a.thickness, R1)) return TW_E_FAIL;

  // The plate face's edge along the bend line: the one it shares with a layer face (an edge
  // across the thickness would give a rectangle of no length). A face without one fails.
  TAG_LIST plateEdges;
  if (!query_topology(plateSide, TWEdgeClass, &plateEdges)) return TW_E_FAIL;
  int e2 = 0;
  for (int e : plateEdges.to_vector())
    if (TWIsThicknessEdge(e)) {
      e2 = e;
      break;
    }
  if (!e2) return TW_E_FAIL;
  // The face across this edge gives the thickness direction for the plate's rectangle, as m does
  // for the part's.
  const int G = TWSMGetOtherFaceOfEdge(e2, plateSide);
  TWPoint3 F0{}, F1{};
  TWVector3 m2{};
  if (!G || !TWSMGetEdgeVertexPoints(e2, &F0, &F1) || !TWGetFaceUnitNormal(G, &m2)) return TW_E_FAIL;
  const TWVector3 d2 = Snap(F1 - F0);
  // F0 and F1 lie on the same line, so either can serve as its base point.
  const TWPoint3 B1 = Foot(Q1, F0, d2), B2 = Foot(Q2, F1, d2);
  if (!Rectangle(B1, B2, m2, a.thickness, R2)) return TW_E_FAIL;

  TWPoint3 W1{}, W2{};
  double o[3], d[3];
  // A point from each rectangle, together with the normal of its side face, fixes a plane. The
  // line the two planes share passes through O, and planes that do not meet in a line end the
  // build.
  if (!FirstEdgeStart(*R1, &W1) || !FirstEdgeStart(*R2, &W2) || !TWSMIntersectPlanes(W1, nA, W2, nF, o, d))
    return TW_E_FAIL;
  const TWPoint3 O{o[0], o[1], o[2]};
  const TWVector3 snapped = Snap(TWVector3{d[0], d[1], d[2]});
  const TWVector3 mark{-snapped.x, -snapped.y, -snapped.z};

  int flag1 = 0, flag2 = 0;
  if (TWSMCompareFaceSpansOnLine(*R1, *R2, S1, S2, O, mark, &flag1, &flag2) < 0) return TW_E_FAIL;
  const double L = a.developedLength;
  // One sheet is enough only when neither flag is set; a single flag already calls for the two
  // halves.
  if (!flag1 && !flag2) {
    const TWPoint3 G1 = Foot(Q1, a.P1, dP), G2 = Foot(Q2, a.P1, dP);
    auto fill = SharedBendFields<TWSMFillSheetRecord>(a, baseEdge, mark, nA, nF, L);
    // The far corners lie one developed length from the P1-P2 line. With that line on x, nA = y, L
    // = 3 and Q1 at x = 2, G1 is (2,0,0) and P3 is (2,3,0).
    fill.P3 = Along(G1, L, nA);
    fill.P4 = Along(G2, L, nA);
    if (TWSMCreateTransformedFillSheet(fill) < 0) return TW_E_FAIL;
    // A bend that cannot be laid onto the side face would be joined where it was built, apart
    // from the part: that is no flange.
    if (TWSMAlignBodyToCommonEdge(a.baseFace, partSide, *a.bend, *a.plate) != TW_OK) return TW_E_FAIL;
  } else {
    auto halves = SharedBendFields<TWSMUnbendGeometryRecord>(a, baseEdge, mark, nA, nF, L);
    halves.P3 = S1;
    halves.P4 = S2;
    halves.P5 = Q1;
    halves.P6 = Q2;
    if (TWSMCreateUnbendGeometry(halves) < 0) return TW_E_FAIL;
  }
  // A builder can report success and still leave no body, which counts as a failure.
  if (!*a.bend) return TW_E_FAIL;
  TW_BODY_save_to_file(*a.bend, "bgeom0");
  int k1 = a.segmentId1, k2 = a.segmentId2;
  // The segment ids follow the chord, while the bend was built along mark. They change places
  // unless both run the same way; a dot product of zero swaps them too.
  if (!(TWDot(mark, a.chord) > 0)) std::swap(k1, k2);
  // Equal ids cannot tell the two ends apart, so both are cleared: 7 and 7 become 0 and 0.
  if (k1 && k1 == k2) k1 = k2 = 0;
  return KrMBindNewBendFaces(*a.bend, a.secondNamingTag, *a.body, a.firstNamingTag, 0, k1, k2);
}

}  // namespace

int TWSMCreateLegacyBendGeometry(const TWSMLegacyBendArgs &args) {
  if (!args.body || !args.plate || !args.bend) return TW_E_FAIL;
  // Declared here and not in the build, so that each early return there still releases whatever
  // rectangles exist.
  CTWScratchBody R1, R2;  // the relief tools, whatever the build made of them
  return Build(args, R1.Out(), R2.Out());
}
