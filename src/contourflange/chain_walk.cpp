/*
 * Walks chains of connect edges by their shared vertices, measures the joints between them, and
 * moves or marks bodies and edges to suit. The chain is first completed with the curved or relief
 * edges that belong to it and followed to its end; the record collectors then go over it again and
 * store end points, joint kinds and angles per edge. Other functions carry a profile body from
 * edge to edge, note which edge ends meet arcs, and imprint lines where an edge runs straight on
 * into its neighbour. Tangents here point away from the vertex asked about, so two edges in one
 * straight line have tangents whose dot product is -1. Temporary attributes on edges pass results
 * between calls, so marking must come before the matching queries.
 */
#include "contourflange/chain_walk.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/contour_geometry.h"
#include "contourflange/corner_relief.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/moniker_table.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sync_mode.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/edge_refold.h"

namespace {

// A joint bend counts when its radius is this close to the new one: twice the smallest radius a
// bend is built with, so that a radius-0 flange (held at 2e-6) still matches one.
constexpr double kRadiusMatch = 2e-6;
constexpr double kMinimumCylinderRadius = 1e-6;  // below it a cylinder is a sharp corner, no bend
// The two bits are read from a bend's props. Where both are set the outer one wins, because it is
// tested first below.
constexpr int kInnerBendBit = 0x02;
constexpr int kOuterBendBit = 0x04;

bool Vertices(int edge, int v[2]) { return TWSMChainEdgeVertices(edge, v); }
bool Position(int vertex, TWPoint3 *p) { return TWSMChainVertexPosition(vertex, p); }

// A zero vertex never matches, so edges that have no vertices are not taken as joined to one
// another.
bool HasVertex(int edge, int vertex) {
  int v[2];
  return Vertices(edge, v) && vertex && (v[0] == vertex || v[1] == vertex);
}

// Assumes the vertex is on the edge: any vertex other than v[0] gives v[0] back. An edge closed on
// one vertex returns that same vertex.
int Other(const int v[2], int vertex) { return v[0] == vertex ? v[1] : v[0]; }

bool Tangent(int edge, int vertex, TWVector3 *t) { return TWSMChainTangentAway(edge, vertex, t); }

TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}

bool FaceNormalAt(int face, const TWPoint3 &at, TWVector3 *n) {
  double p[3] = {at.x, at.y, at.z}, out[3];
  if (!TWGetFaceNormalAtPoint(face, p, out)) return false;
  *n = TWUnitOrUnchanged(TWVectorFrom(out));
  return true;
}

// The first thickness edge at the vertex other than the edge that is no mold edge.
int JointEdge(int edge, int vertex) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector())
    if (e && e != edge && TWSMIsThicknessEdge(e) && !TWSMIsMoldEdge(e)) return e;
  return 0;
}

// The bend face along a curved joint edge: its first non-planar face with a bend attribute.
int BendFaceOfEdge(int edge) {
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces)) return 0;
  for (int f : faces.to_vector())
    if (f && !TWVYIsPlanar(f) && TWSMHasSMBendAttribute(f, nullptr)) return f;
  return 0;
}

// The normal's side tells a corner from its reflex counterpart, which the angle between the
// tangents alone cannot. With a = (0,1,0) and c = (1,0,0) the unit bisector is (0.707,0.707,0): a
// normal of (0,-1,0) gives 2 x 45 = 90 degrees, and (0,1,0) gives 2 x 135 = 270.
double BisectorAngle(const TWVector3 &normal, const TWVector3 &a, const TWVector3 &c, bool snap) {
  const TWVector3 mid = 0.5 * (a + c);
  const TWVector3 u = snap ? Snap(mid) : TWUnitOrUnchanged(mid);
  return 2 * TWSafeAcos(TWDot(normal, -u));
}

}  // namespace

// The order of the two vertices is the kernel's. The arc marks rely on it, since their bits stand
// for v[0] and v[1]. On failure v is left as it was.
bool TWSMChainEdgeVertices(int edge, int v[2]) {
  QZ_tag_t t[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, t) != QZ_ERROR_no_errors) return false;
  v[0] = t[0];
  v[1] = t[1];
  return true;
}

bool TWSMChainVertexPosition(int vertex, TWPoint3 *p) {
  double q[3];
  if (!vertex || TWGetVertexPoint(vertex, q) != 0) return false;
  *p = TWPointFrom(q);
  return true;
}

// The direction leaves the vertex whichever way the edge itself runs, so callers need not consider
// the edge's sense.
bool TWSMChainTangentAway(int edge, int vertex, TWVector3 *t) {
  double d[3];
  if (TWSMGetEdgeTangentAwayFromVertex(edge, vertex, d) != 0) return false;
  *t = TWUnitOrUnchanged(TWVectorFrom(d));
  return true;
}

// Returns the caller's own buffer, which lets the call stand directly as an argument; the buffer
// must hold three doubles.
double *TWSMChainSegmentRecord::StartPoint(double out[3]) const {
  std::copy(start, start + 3, out);
  return out;
}

double *TWSMChainSegmentRecord::EndPoint(double out[3]) const {
  std::copy(end, end + 3, out);
  return out;
}

// Uses up the caller's list: every edge passed is removed, which also ends the walk on a ring.
// Pass a copy if the list is needed afterwards. An end edge that is already set makes the call do
// nothing and succeed, as do null arguments and an empty list.
int TWSMFindChainEnd(TAG_LIST *edges, int edge, int vertex, int *endEdge, int *endVertex) {
  if (!edges || !endEdge || !endVertex || *endEdge || edges->valid_count() == 0) return TW_OK;
  int current = edge, at = vertex;
  (void)edges->remove(edge);  // an edge not in the list has nothing to remove
  for (;;) {
    if (!at) return TW_E_FAIL;
    int next = 0, nextVertex = 0;
    for (int e : edges->to_vector()) {
      int v[2];
      if (!e || e == current) continue;
      if (!Vertices(e, v)) return TW_E_FAIL;
      for (int k = 0; k < 2 && !next; ++k) {
        int coincident = 0;
        // Vertices are matched by the kernel comparison rather than by tag, so edges that meet
        // without sharing one vertex entity can still be followed.
        if (v[k] && !TW_VERTEX_compare(at, v[k], &coincident)) return TW_E_FAIL;
        if (v[k] && coincident) {
          next = e;
          nextVertex = v[1 - k];
        }
      }
      if (next) break;
    }
    // An edge with no vertex at its far end is not entered; the walk ends on the edge before it.
    if (!next || !nextVertex) break;
    (void)edges->remove(next);  // found in the list just now
    current = next;
    at = nextVertex;
  }
  *endEdge = current;
  *endVertex = at;
  return TW_OK;
}

namespace {

// Adds the curved edges among the candidates that meet exactly two listed edges.
int AddJoiningCurvedEdges(TAG_LIST *edges, const TAG_LIST &candidates) {
  // A curve added here counts as listed for the candidates after it, so the order of the
  // candidates can affect the result.
  for (int c : candidates.to_vector()) {
    if (!c || edges->find(c) >= 0 || TWVYIsLinearEdge(c)) continue;
    int v[2];
    if (!Vertices(c, v)) return TW_E_FAIL;
    int meets = 0;
    for (int e : edges->to_vector())
      if (e && (HasVertex(e, v[0]) || HasVertex(e, v[1]))) ++meets;
    // Two meetings mean that the curve bridges a gap between two listed edges; one would be a
    // loose end and more a branching.
    if (meets == 2) edges->add(c);
  }
  return TW_OK;
}

// Looks for a face of the start edge that also carries another listed edge. Without one,
// candidates come from the edges around the listed vertices; with one, from that face's own edges.
// Only on a sheet layer face are relief edges sought instead of joining curves.
int CompleteChain(TAG_LIST *edges, int startEdge) {
  TAG_LIST faces;
  if (!query_topology(startEdge, TWFaceClass, &faces) || faces.valid_count() != 2) return TW_E_FAIL;
  int shared = 0;
  for (int e : edges->to_vector())
    for (int f : faces.to_vector())
      if (!shared && e && e != startEdge && f && TWSMIsFaceOfEdge(e, f)) shared = f;
  TAG_LIST candidates;
  if (!shared) {
    for (int e : edges->to_vector()) {
      int v[2];
      if (!e || !Vertices(e, v)) continue;
      for (int vertex : v) {
        TAG_LIST around;
        if (vertex && query_topology(vertex, TWEdgeClass, &around)) candidates.add(around);
      }
    }
    return AddJoiningCurvedEdges(edges, candidates);
  }
  if (!query_topology(shared, TWEdgeClass, &candidates)) return TW_E_FAIL;
  if (!TWSMHasSMFaceAttribute(shared, nullptr)) return AddJoiningCurvedEdges(edges, candidates);
  // On a layer face the edges of relief cuts join the chain, on both layers.
  int twin = shared;
  const bool hasTwin = TWSMFindCorrespondingFaceOnOtherLayer(shared, &twin) >= 0 && twin != shared;
  for (int e : candidates.to_vector()) {
    if (!e || edges->find(e) >= 0) continue;
    const int across = TWSMGetOtherFaceOfEdge(e, shared);
    int marker = 0;
    // The face on the far side of the edge tells whether it belongs to a relief cut; the marker on
    // that face must have been put there beforehand.
    if (!across || !TWSMHasTemporarySMAttributeValue(across, kTWSMCornerReliefMarker)) continue;
    edges->add(e);
    // A non-zero marker already on the edge is kept, not overwritten.
    if (!KrMSMGetAttribute(e, &marker) || marker == 0)
      if (KrMSMPutAttribute(e, kTWSMCornerReliefMarker) < 0) return TW_E_FAIL;
    // The matching edge on the other layer is marked as well but not added, so the chain itself
    // stays on one layer.
    if (hasTwin) {
      int common = 0;
      if (TWSMFindCommonEdgeOfFaces(across, twin, &common) >= 0 && common &&
          (!KrMSMGetAttribute(common, &marker) || marker == 0))
        if (KrMSMPutAttribute(common, kTWSMCornerReliefMarker) < 0) return TW_E_FAIL;
    }
  }
  return TW_OK;
}

}  // namespace

// Leaves the start edge through the start vertex. With nothing joined there, the start edge and
// start vertex come back unchanged. On a ring the walk comes round to the start edge itself: with
// edges E0 to E3 and start vertex V0 between E0 and E1, it passes E1, E2, E3 and E0, then stops at
// V0.
int TWSMWalkConnectEdgeChain(TAG_LIST *edges, int startEdge, int startVertex, int *lastEdge, int *lastVertex) {
  if (!edges || !lastEdge || !lastVertex) return TW_E_INVALIDARG;
  if (CompleteChain(edges, startEdge) < 0) return TW_E_FAIL;
  int current = startEdge, at = startVertex;
  // A ring has as many steps as edges; the bound stops a malformed list from looping.
  for (int steps = edges->count(); steps > 0; --steps) {
    int next = 0;
    for (int e : edges->to_vector())
      if (e && e != current && HasVertex(e, at)) {
        next = e;
        break;
      }
    if (!next) break;
    int v[2];
    if (!Vertices(next, v)) return TW_E_FAIL;
    current = next;
    at = Other(v, at);
    if (at == startVertex) break;
  }
  *lastEdge = current;
  *lastVertex = at;
  return TW_OK;
}

// A curved joint edge means a bend: the angle comes from that edge and the kind from the bend
// face's props. A linear one is a sharp corner, reported as no bend with an angle worked out from
// the tangents. A vertex with no joint edge is a failure here, whereas
// TWSMClassifyChainCornerAtVertex accepts it.
int TWSMGetCornerAngleAtVertex(int edge, int vertex, int flag, int *kind, double *angle) {
  if (!kind || !angle) return TW_E_INVALIDARG;
  *kind = kTWSMJointNoBend;
  *angle = 0;
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  const int across = layer ? TWSMGetOtherFaceOfEdge(edge, layer) : 0;
  const int joint = vertex ? JointEdge(edge, vertex) : 0;
  TWPoint3 at{};
  if (!across || !joint || !Position(vertex, &at)) return TW_E_FAIL;
  if (!TWVYIsLinearEdge(joint)) {
    if (const int st = TWSMGetEdgeBendAngle(joint, angle); st != 0) return st;
    const int bend = BendFaceOfEdge(joint);
    int props = 0;
    if (!bend) return TW_E_FAIL;
    if (const int st = TWSMGetSMProps(bend, &props); st < 0) return st;
    *kind = (props & kOuterBendBit) ? kTWSMJointOuterBend : (props & kInnerBendBit) ? kTWSMJointInnerBend : 0;
    return TW_OK;
  }
  TWVector3 c{}, a{}, n{};
  if (!Tangent(edge, vertex, &c) || !Tangent(joint, vertex, &a) || !FaceNormalAt(across, at, &n)) return TW_E_FAIL;
  // Both tangents are snapped before the angle is taken, so small deviations do not reach the
  // result; the classifying function below uses them as they are.
  c = Snap(c);
  a = Snap(a);
  *angle = flag ? TWSafeAcos(TWDot(a, c)) : BisectorAngle(n, a, c, true);
  return TW_OK;
}

int TWSMClassifyChainCornerAtVertex(const TWSMChainCornerQuery &q, int *kind, double *angle) {
  if (!kind || !angle || !q.chain) return TW_E_INVALIDARG;
  *kind = kTWSMJointNoBend;
  *angle = 0;
  // The new radius is clamped first, so a flange of zero radius is compared by the length it is
  // held at.
  const double radius = TWSMClampToMinimumLength(q.radius);
  const int layer = TWSMGetLayerFaceOfEdge(q.edge);
  const int across = layer ? TWSMGetOtherFaceOfEdge(q.edge, layer) : 0;
  TWPoint3 at{};
  if (!across || !Position(q.vertex, &at)) return TW_E_FAIL;
  const int joint = JointEdge(q.edge, q.vertex);
  bool onLayer = true;
  // One chain edge off this layer face is enough to switch from measuring the corner to looking
  // for an existing bend at it.
  for (int e : q.chain->to_vector())
    if (e && !TWSMIsFaceOfEdge(e, layer)) onLayer = false;
  if (onLayer) {
    if (!joint) return TW_OK;  // a free end of the chain: no joint to measure
    TWVector3 c{}, a{}, n{};
    if (!Tangent(q.edge, q.vertex, &c) || !Tangent(joint, q.vertex, &a) || !FaceNormalAt(across, at, &n))
      return TW_E_FAIL;
    *angle = q.flag ? TWSafeAcos(TWDot(a, c)) : BisectorAngle(n, a, c, false);
    return TW_OK;
  }
  // A joint edge that is itself part of the chain is no bend beside it, so the default of no bend
  // and angle 0 stands.
  if (!joint || q.chain->find(joint) >= 0) return TW_OK;
  // The bend is sought first across the joint from the side face, then on the joint's own layer
  // face; if neither is a bend, the vertex counts as having none.
  int bend = TWSMGetOtherFaceOfEdge(joint, across);
  if (!bend || !TWSMHasSMBendAttribute(bend, nullptr)) bend = TWSMGetLayerFaceOfEdge(joint);
  if (!bend || !TWSMHasSMBendAttribute(bend, nullptr)) return TW_OK;
  double r = 0, nf = 0, bendAngle = 0;
  int props = 0, type = 0;
  if (!TWSMGetBendParams(bend, &r, &nf, &bendAngle, &props, &type)) return TW_E_FAIL;
  // In history-free mode the radius of the actual cylinder replaces the one in the attribute,
  // unless the cylinder is too small to count as a bend.
  if (TWSMIsSyncMode()) {
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(bend, &surf) == QZ_ERROR_no_errors && QZ_CYL_ask(surf, &cyl) == QZ_ERROR_no_errors &&
        cyl.radius > kMinimumCylinderRadius)
      r = cyl.radius;
  }
  int k = kTWSMJointNoBend;
  if (props & kOuterBendBit) {
    k = kTWSMJointOuterBend;
    // An outer bend's radius is reduced by the thickness so that it can be compared with the new
    // radius. A radius of 3 on a sheet of thickness 1 compares as 2.
    r -= q.thickness;
  } else if (props & kInnerBendBit) {
    k = kTWSMJointInnerBend;
  }
  // Only a larger radius rules the bend out, and the keep flag skips the test. A compared radius
  // of 2 against a new one of 1 exceeds 1.000002 and leaves the joint as no bend; smaller radii
  // pass.
  if (!q.keep && r > radius + kRadiusMatch) return TW_OK;
  *kind = k;
  *angle = bendAngle;
  return TW_OK;
}

namespace {

// Whether a met edge gets a record, and the joint at one of its vertices.
using RecordWanted = bool (*)(const TWSMChainRecordRequest &, int edge);
using JointQuery = int (*)(const TWSMChainRecordRequest &, int edge, int vertex, int *kind, double *angle);

// The walk both collectors share: from chain end A (or, for a ring or a single edge, from the
// excluded edge at the alternative vertex) over the chain by shared vertices.
int CollectChainRecords(const TWSMChainRecordRequest &r, RecordWanted wanted, JointQuery joint,
                        std::vector<int> *monikerIds, std::vector<TWSMChainSegmentRecord> *records) {
  if (!r.chain || !monikerIds || !records || r.capacity < 0) return TW_E_INVALIDARG;
  int current = 0, at = 0;
  int v[2];
  // Start and end follow the direction of the walk, not the edge's own sense. The two output lists
  // are extended together and only after both joints were read, so a failing edge adds to neither.
  const auto record = [&](int edge, int entry, int exit) -> int {
    if (edge == r.excludedEdge || !wanted(r, edge)) return TW_OK;
    // Running out of capacity is an error, not a silent cut: with room for two, a third wanted
    // edge fails the call while the first two stay in the lists.
    if (static_cast<int>(records->size()) >= r.capacity) return TW_E_FAIL;
    TWSMChainSegmentRecord rec{};
    TWPoint3 p{}, q{};
    int token = 0;
    if (!Position(entry, &p) || !Position(exit, &q) || KrMGetMonikerTableAttribute(edge, &token, nullptr) != 0)
      return TW_E_FAIL;
    TWWrite(p, rec.start);
    TWWrite(q, rec.end);
    rec.monikerId = token;
    if (const int st = joint(r, edge, entry, &rec.startJointKind, &rec.startAngle); st < 0) return st;
    if (const int st = joint(r, edge, exit, &rec.endJointKind, &rec.endAngle); st < 0) return st;
    records->push_back(rec);
    monikerIds->push_back(token);
    return TW_OK;
  };
  // When both chain ends are the excluded edge there is no end to start from, so the walk sets out
  // from that edge at the alternative vertex without recording it. Otherwise end edge A is entered
  // at its end vertex and recorded first.
  if (!(r.endEdgeA == r.excludedEdge && r.endEdgeB == r.excludedEdge)) {
    if (!Vertices(r.endEdgeA, v)) return TW_E_FAIL;
    current = r.endEdgeA;
    at = Other(v, r.endVertexA);
    if (const int st = record(current, r.endVertexA, at); st < 0) return st;
  } else {
    current = r.excludedEdge;
    at = r.alternativeVertex;
  }
  // The starting edge is already dealt with, hence one step less than there are edges. A ring of
  // four takes three steps and does not come back to its start.
  for (int steps = r.chain->valid_count() - 1; steps > 0; --steps) {
    int next = 0;
    for (int e : r.chain->to_vector())
      if (e && e != current && HasVertex(e, at)) {
        next = e;
        break;
      }
    if (!next) break;
    if (!Vertices(next, v)) return TW_E_FAIL;
    const int entry = at;
    current = next;
    at = Other(v, entry);
    if (const int st = record(current, entry, at); st < 0) return st;
  }
  return TW_OK;
}

}  // namespace

// Curved edges are walked over but get no record; they still show up as the joints of their linear
// neighbours. The zero passed on asks for the bisector angle, which can exceed 180 degrees.
int TWSMCollectChainSegmentRecords(const TWSMChainRecordRequest &request, std::vector<int> *monikerIds,
                                   std::vector<TWSMChainSegmentRecord> *records) {
  return CollectChainRecords(
      request, [](const TWSMChainRecordRequest &, int edge) { return TWVYIsLinearEdge(edge) != 0; },
      [](const TWSMChainRecordRequest &, int edge, int vertex, int *kind, double *angle) {
        return TWSMGetCornerAngleAtVertex(edge, vertex, 0, kind, angle);
      },
      monikerIds, records);
}

// Walks the whole chain but records only the edges in the given list. The chain also goes into the
// joint query, which uses it to choose between corner and bend.
int TWSMCollectChainConnectEdgeRecords(const TWSMChainRecordRequest &request, std::vector<int> *monikerIds,
                                       std::vector<TWSMChainSegmentRecord> *records) {
  if (!request.recorded) return TW_E_INVALIDARG;
  return CollectChainRecords(
      request, [](const TWSMChainRecordRequest &r, int edge) { return r.recorded->find(edge) >= 0; },
      [](const TWSMChainRecordRequest &r, int edge, int vertex, int *kind, double *angle) {
        const TWSMChainCornerQuery q{edge, vertex, r.chain, 0, r.keep, r.radius, r.thickness};
        return TWSMClassifyChainCornerAtVertex(q, kind, angle);
      },
      monikerIds, records);
}

namespace {

// Moves the body by the kernel form of the math library's transform.
int TransformBody(int body, const TWTmat &tmat) {
  // The library matrix is written out transposed and then copied row by row into the kernel's
  // form. Nothing has moved yet if the kernel refuses the transform.
  double m[16];
  TWMatrixToArrayTransposed(tmat, m);
  QZ_TRANSF_sf_t sf{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) sf.matrix[i][j] = m[4 * i + j];
  QZ_tag_t transf = 0;
  if (QZ_TRANSF_create(&sf, &transf) != QZ_ERROR_no_errors) return TW_E_FAIL;
  return TWSMMoveBodyByTransform(body, transf);
}

}  // namespace

// Maps one frame onto another: p0 goes to the position of v0, d to the layer face's normal there,
// and the direction p0 to p1 to the direction v0 to v1. Only directions are matched, so differing
// distances do not scale the body.
int TWSMMoveBodyOntoEdgeFrame(int body, const double d[3], TWPoint3 p0, TWPoint3 p1, int edge, int v0, int v1) {
  if (!d) return TW_E_INVALIDARG;
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  TWPoint3 q0{}, q1{};
  TWVector3 n{};
  if (!layer || !Position(v0, &q0) || !Position(v1, &q1) || !FaceNormalAt(layer, q0, &n)) return TW_E_FAIL;
  int degenerate = 0;
  const TWTmat move = TWMathFrameToFrameTmat(p0, TWVectorFrom(d), Snap(p1 - p0), q0, n, Snap(q1 - q0),
                                             &degenerate);
  // The move is dropped when the library reports no usable frame, so the body stays where it was.
  if (degenerate) return TW_E_FAIL;
  return TransformBody(body, move);
}

// The transform is zeroed before the vertices are read, so a caller finds 0 after a failure to
// locate them.
int TWSMGetEdgeEndToEndTransform(int face, int edge, int v0, int v1, int *transform) {
  if (!transform) return TW_E_INVALIDARG;
  *transform = 0;
  TWPoint3 p0{}, p1{};
  if (!Position(v0, &p0) || !Position(v1, &p1)) return TW_E_FAIL;
  return TWSMGetEdgeFrameTransformBetweenPoints(face, edge, p0, p1, transform);
}

namespace {

// The first edge at the vertex that is no mold edge, other than the edge.
int FirstNonMoldEdge(int edge, int vertex) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector())
    if (e && e != edge && !TWSMIsMoldEdge(e)) return e;
  return 0;
}

int Rotate(int body, const double origin[3], const double axis[3], double angle) {
  const TWTmat turn = TWMathRotationTmat(TWPointFrom(origin), TWVectorFrom(axis), angle);
  return TransformBody(body, turn);
}

int Translate(int body, const TWVector3 &by) { return TWSMTranslateBody(body, by) ? TW_OK : TW_E_FAIL; }

}  // namespace

// Takes the profile as standing at the current vertex, by which the walk leaves the current edge.
// Each pass finds the edge that goes on from there, turns the profile at the joint if the current
// edge is linear, then shifts it by the vector between that edge's two ends.
int TWSMCarryProfileAlongChain(int profile, const TAG_LIST &chain, int currentEdge, int currentVertex,
                               int /*nextVertex*/, int lastEdge) {
  int status = TW_OK;
  int edge = currentEdge, at = currentVertex;
  // Each edge is passed at most once; the bound stops a ring from turning for ever.
  for (int steps = chain.valid_count(); steps > 0 && edge != lastEdge; --steps) {
    int next = 0;
    for (int e : chain.to_vector())
      if (e && e != edge && HasVertex(e, at)) {
        next = e;
        break;
      }
    int v[2];
    TWPoint3 V{}, far{};
    if (!next) break;
    if (!Vertices(next, v) || !Position(at, &V) || !Position(Other(v, at), &far)) return TW_E_FAIL;
    // No turn is made on leaving a curved edge, because the change of direction was applied on
    // entering it.
    if (TWVYIsLinearEdge(edge)) {
      int kind = 0;
      double angle = 0;
      status = TWSMGetCornerAngleAtVertex(edge, at, 1, &kind, &angle);
      if (status < 0) return status;
      TWVector3 along{}, nextAlong{};
      TWPoint3 through = V;
      if (!Tangent(edge, at, &along)) return TW_E_FAIL;
      if (TWVYIsLinearEdge(next)) {
        if (!Tangent(next, at, &nextAlong)) return TW_E_FAIL;
      } else {
        // A curve has no single direction, so the way on is read from an edge at its far end, and
        // the second plane is put through that end instead of the joint.
        const int square = FirstNonMoldEdge(next, Other(v, at));
        if (!square || !Tangent(square, Other(v, at), &nextAlong)) return TW_E_FAIL;
        through = far;
      }
      // The line runs along (way in) x (way on), so the turn by the joint angle about it takes
      // the current edge's direction onto the next one's.
      double origin[3], axis[3];
      if (!TWSMIntersectPlanes(V, -along, through, nextAlong, origin, axis)) break;
      if (Rotate(profile, origin, axis, angle) != TW_OK) return TW_E_FAIL;
    }
    if (Translate(profile, far - V) != TW_OK) return TW_E_FAIL;
    edge = next;
    at = Other(v, at);
  }
  return status;
}

// Stores on each edge which of its ends meet a curve: 1 for the first vertex, 2 for the second, 3
// for both. Edges that meet none get no attribute. Excluded curves do not count as arcs for
// others, though they can still be marked themselves. Returns 1 for success and 0 for failure,
// unlike the status codes used elsewhere.
int TWSMMarkChainArcJointsExcluding(const TAG_LIST &edges, const TAG_LIST *excluded) {
  for (int e : edges.to_vector()) {
    int v[2];
    if (!e) continue;
    if (!Vertices(e, v)) return 0;
    int mask = 0;
    for (int other : edges.to_vector()) {
      if (!other || other == e || TWVYIsLinearEdge(other) || (excluded && excluded->find(other) >= 0)) continue;
      if (HasVertex(other, v[0])) mask |= 1;
      if (HasVertex(other, v[1])) mask |= 2;
    }
    if (mask && TWSMPutTemporarySMIndexAttribute(e, mask) != 0) return 0;
  }
  return 1;
}

// Reads the marks that TWSMMarkChainArcJointsExcluding leaves, so that must have run first.
int TWSMIsChainEdgeEndAtArc(int edge, int vertex) {
  int v[2];
  if (!Vertices(edge, v) || !vertex || (v[0] != vertex && v[1] != vertex)) return 0;
  const int bit = v[0] == vertex ? 1 : 2;
  // The value 3 is asked for separately because it stands for both ends: an edge marked 3 matches
  // neither 1 nor 2.
  return TWSMHasTemporarySMIndexAttributeValue(edge, bit) || TWSMHasTemporarySMIndexAttributeValue(edge, 3) ? 1 : 0;
}

// Finds the marks that completing the chain puts on relief edges, so the answer depends on that
// having been done. The edge asked about does not count.
int TWSMVertexHasReliefEdge(int edge, int vertex) {
  TAG_LIST edges;
  if (!vertex || !query_topology(vertex, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector()) {
    int marker = 0;
    if (e && e != edge && KrMSMGetAttribute(e, &marker) && marker == kTWSMCornerReliefMarker) return 1;
  }
  return 0;
}

// The first listed edge sharing the vertex is taken, straight or not, so with several the list
// order decides. No such edge is still a success, with both outputs 0.
int TWSMFindStraightContinuation(const TAG_LIST &edges, int edge, int vertex, int *otherEdge, int *straight) {
  *otherEdge = 0;
  *straight = 0;
  for (int e : edges.to_vector()) {
    int shared = 0;
    // The vertex shared must be the one asked for; a neighbour at the edge's other end is passed
    // over.
    if (!e || e == edge || TWFindVertexSharedByEdges(edge, e, &shared) == 0 || shared != vertex) continue;
    TWVector3 d1{}, d2{};
    if (!Tangent(edge, vertex, &d1) || !Tangent(e, vertex, &d2)) return TW_E_FAIL;
    *otherEdge = e;
    *straight = std::fabs(TWDot(d1, d2) + 1) < tw::kLinearTolerance ? 1 : 0;
    return TW_OK;
  }
  return TW_OK;
}

namespace {

// The line is imprinted over the parameter range from 0 to the length, so the direction has to be
// a unit vector for that to be a distance.
int ImprintLine(int face, const TWPoint3 &from, const TWVector3 &along, double length) {
  double p[3], d[3];
  TWWrite(from, p);
  TWWrite(along, d);
  int line = 0;
  QZ_INTERVAL_t interval{};
  if (TW_LINE_create(p, d, &line, &interval) != 0) return TW_E_FAIL;
  // The line is handed to its holder straight after creation, before the imprint and its possible
  // failure. The edges and faces made by the imprint are not used further.
  const CTWScratchEntity owned(line);
  TWKernelArray<QZ_tag_t> edges, faces;
  return QZ_FACE_imprint_curve(face, line, 0.0, length, edges.count_out(), edges.out(), faces.count_out(),
                               faces.out()) == QZ_ERROR_no_errors
             ? TW_OK
             : TW_E_FAIL;
}

}  // namespace

// At each vertex where the edge runs straight on into a chain edge of the same layer face, a line
// is imprinted on both layers. It starts at the joint and runs against the side face's normal: a
// normal of (0,-1,0) gives a line along +y.
int TWSMImprintConnectEdgeLines(int edge, const TAG_LIST *chain, double length, double thickness) {
  if (!chain) return TW_OK;
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  const int across = layer ? TWSMGetOtherFaceOfEdge(edge, layer) : 0;
  double nl[3];
  if (!layer || !across || !TWVYIsPlanar(layer) || !TWGetFaceNormalAtPoint(layer, nullptr, nl)) return TW_E_FAIL;
  const TWVector3 nL = TWUnitOrUnchanged(TWVectorFrom(nl));
  for (int e : chain->to_vector()) {
    int v = 0;
    if (!e || e == edge || !TWSMIsFaceOfEdge(e, layer) || !TWFindVertexSharedByEdges(edge, e, &v) || !v) continue;
    TWVector3 d1{}, d2{}, nF{};
    TWPoint3 at{};
    if (!Tangent(edge, v, &d1) || !Tangent(e, v, &d2) || !Position(v, &at) || !FaceNormalAt(across, at, &nF))
      return TW_E_FAIL;
    // With tangents pointing away from the joint, a straight run gives -1 + 1 = 0 and goes on; a
    // right-angled corner gives 1 and is skipped.
    if (std::fabs(TWDot(d1, d2) + 1) >= tw::kLinearTolerance) continue;
    if (ImprintLine(layer, at, -nF, length) != TW_OK) return TW_E_FAIL;
    // The other layer lies the thickness behind the layer face; of its faces the one at the
    // joint (earlier flanges of the chain may have split it).
    const TWPoint3 behind = at - thickness * nL;
    // The faces are listed anew for each joint, as the imprint of an earlier pass can have divided
    // them.
    TAG_LIST others;
    if (!TWSMGetOtherLayerFaces(layer, &others).Success()) return TW_E_FAIL;
    int twin = 0;
    for (int f : others.to_vector())
      if (!twin && f && TWSMFaceContainsPoint(behind.x, behind.y, behind.z, f)) twin = f;
    // By now the layer face already carries its line, so a failure here leaves the imprint on one
    // layer.
    if (!twin || ImprintLine(twin, behind, -nF, length) != TW_OK) return TW_E_FAIL;
  }
  return TW_OK;
}
