// Walking a chain of connect edges that meet end to end, and the joint data between the flanges
// a chained contour flange builds along it: where the chain ends, what is at each joint (a sharp
// corner, or an existing bend on the inner or outer side, with its angle), and one record per
// edge with its end points, its host token and the joint data at both ends.
#pragma once

#include <vector>

#include "math/tw_math.h"
#include "taglist/tag_list.h"
#include "unfold/edge_bend_angle.h"

// Small queries the chain code asks at every vertex: false when the kernel cannot answer.
[[nodiscard]] bool TWSMChainEdgeVertices(int edge, int vertices[2]);
[[nodiscard]] bool TWSMChainVertexPosition(int vertex, TWPoint3 *position);
// The edge's unit tangent at the vertex, pointing along the edge away from it.
[[nodiscard]] bool TWSMChainTangentAway(int edge, int vertex, TWVector3 *tangent);

// Joint kinds.
inline constexpr int kTWSMJointNoBend = 0;
inline constexpr int kTWSMJointInnerBend = 1;
inline constexpr int kTWSMJointOuterBend = 2;

// One segment of the chain, entered at its start point and left at its end point.
struct TWSMChainSegmentRecord {
  double start[3];
  double end[3];
  int monikerId;  // the host's token on the edge
  double startAngle;
  double endAngle;
  int startJointKind;
  int endJointKind;

  double *StartPoint(double out[3]) const;
  double *EndPoint(double out[3]) const;
  [[nodiscard]] int MonikerId() const { return monikerId; }
  [[nodiscard]] double StartAngle() const { return startAngle; }
  [[nodiscard]] double EndAngle() const { return endAngle; }
  [[nodiscard]] int StartJointKind() const { return startJointKind; }
  [[nodiscard]] int EndJointKind() const { return endJointKind; }
};

// From the edge away from the vertex through the listed edges whose vertices lie at the same
// positions (each visited edge leaves the list), to the chain's end: *endEdge and its free
// vertex. Nothing is done when *endEdge is set already or the list is empty. 0, or 0x80004005
// when a vertex cannot be read.
[[nodiscard]] int TWSMFindChainEnd(TAG_LIST *edges, int edge, int vertex, int *endEdge, int *endVertex);
// The chained flange's name for it (the walk by coincident positions of the older versions).
[[nodiscard]] inline int TWSMFindChainEndByPoints(TAG_LIST *edges, int edge, int vertex, int *endEdge, int *endVertex) {
  return TWSMFindChainEnd(edges, edge, vertex, endEdge, endVertex);
}

// The walk of a chain of connect edges: the list is first completed by the curved edges that join
// two of its edges (and, on a layer face, by the edges of relief cuts marked 10751), then walked by
// shared vertices from the edge away from the vertex; a closed chain stops when it comes back to
// its start vertex. 0, or 0x80004005 when a query fails.
[[nodiscard]] int TWSMWalkConnectEdgeChain(TAG_LIST *edges, int startEdge, int startVertex, int *lastEdge,
                                           int *lastVertex);


// The angle at the vertex between the edge and the thickness edge that meets it there (not a
// mold edge). Flag 1: the angle between the two edges; flag 0: the turn of the edge's side face
// about the joint (twice the angle between the side face's normal and the joint's bisector). At a
// curved joint edge the edge's bend angle, with kind 2 for an outer and 1 for an inner bend face.
// 0, or 0x80004005 when a query fails or no joint edge is there; the bend-angle query's status.
[[nodiscard]] int TWSMGetCornerAngleAtVertex(int edge, int vertex, int flag, int *kind, double *angle);
// The per-edge builder's name for it.
[[nodiscard]] inline int TWSMGetEdgeCornerAngle(int edge, int vertex, int flag, int *kind, double *angle) {
  return TWSMGetCornerAngleAtVertex(edge, vertex, flag, kind, angle);
}

// The joint of a chain edge at the vertex: measured from the edge tangents when the whole chain
// lies on the edge's layer face; else from the bend at the joint (kind 1 inner, 2 outer), which
// counts only when its radius (less the thickness on the outer side) is within 2e-6 of the new
// radius, or with keep set. 0, or 0x80004005 when a query fails.
struct TWSMChainCornerQuery {
  int edge;
  int vertex;
  const TAG_LIST *chain;
  int flag;  // as for TWSMGetCornerAngleAtVertex
  int keep;
  double radius;
  double thickness;
};
[[nodiscard]] int TWSMClassifyChainCornerAtVertex(const TWSMChainCornerQuery &query, int *kind, double *angle);
// The chained flange's name for it.
[[nodiscard]] inline int TWSMGetEdgeCornerAngleEx(const TWSMChainCornerQuery &query, int *kind, double *angle) {
  return TWSMClassifyChainCornerAtVertex(query, kind, angle);
}

// The records of a chain, in order from chain end A (edge and free vertex), walked over `chain`
// and leaving out the excluded edge (the first flange's connect edge). When end A is the excluded
// edge itself and so is end B (a ring or a single edge), the walk starts at the excluded edge
// leaving it at the alternative vertex. At most `capacity` records; 0x80004005 when more are met,
// when an edge carries no token, or a query fails; a failing joint query's own status (the records
// made before stay).
struct TWSMChainRecordRequest {
  const TAG_LIST *chain;
  const TAG_LIST *recorded;  // read by the connect-edge records only
  int endEdgeA;
  int endEdgeB;
  int endVertexA;
  int excludedEdge;
  int alternativeVertex;
  int keep;  // keep, radius and thickness: the connect-edge records' joint query
  double radius;
  double thickness;
  int capacity;
};
// Every straight edge met, with the joints of TWSMGetCornerAngleAtVertex (flag 0).
[[nodiscard]] int TWSMCollectChainSegmentRecords(const TWSMChainRecordRequest &request, std::vector<int> *monikerIds,
                                                 std::vector<TWSMChainSegmentRecord> *records);
// Every edge of `recorded` met, with the joints of TWSMClassifyChainCornerAtVertex (flag 0).
[[nodiscard]] int TWSMCollectChainConnectEdgeRecords(const TWSMChainRecordRequest &request,
                                                     std::vector<int> *monikerIds,
                                                     std::vector<TWSMChainSegmentRecord> *records);
// The chained flange's names for the two walks and their record.
using TWSMChainEdgeRecord = TWSMChainSegmentRecord;
[[nodiscard]] inline int TWSMCollectChainEdgeRecords(const TWSMChainRecordRequest &request,
                                                     std::vector<int> *monikerIds,
                                                     std::vector<TWSMChainEdgeRecord> *records) {
  return TWSMCollectChainSegmentRecords(request, monikerIds, records);
}
[[nodiscard]] inline int TWSMCollectChainEdgeRecordsEx(const TWSMChainRecordRequest &request,
                                                       std::vector<int> *monikerIds,
                                                       std::vector<TWSMChainEdgeRecord> *records) {
  return TWSMCollectChainConnectEdgeRecords(request, monikerIds, records);
}

// Moves the body by the rigid motion that takes the frame at p0 (first axis d, second the unit
// direction to p1, put on a principal axis where it lies within tolerance of one) onto the frame
// at v0 (the normal there of the edge's layer face, then the direction to v1 alike). 0, or
// 0x80004005 when a frame is degenerate or a query or the move fails.
[[nodiscard]] int TWSMMoveBodyOntoEdgeFrame(int body, const double d[3], TWPoint3 p0, TWPoint3 p1, int edge, int v0,
                                            int v1);
// The chained flange's name for it: the profile copy carried to a chain edge below version 8.
[[nodiscard]] inline int TWSMMoveProfileToChainEdge(int profile, TWVector3 d, TWPoint3 p0, TWPoint3 p1, int edge, int v0,
                                                    int v1) {
  const double axis[3] = {d.x, d.y, d.z};
  return TWSMMoveBodyOntoEdgeFrame(profile, axis, p0, p1, edge, v0, v1);
}

// The transform that carries the frame of the curved edge at v0 (the face's normal, the edge's
// tangent) onto its frame at v1; the caller deletes it. 0; 31 when a normal or the alignment
// cannot be had; the kernel's code of a failed tangent query.
[[nodiscard]] int TWSMGetEdgeEndToEndTransform(int face, int edge, int v0, int v1, int *transform);
// The chained flange's name for it: the transform that carries the profile's vertex onto the
// curved connect edge's vertex.
[[nodiscard]] inline int TWSMGetProfileToCurvedEdgeTransform(int face, int edge, int edgeVertex, int profileVertex,
                                                             int *transform) {
  return TWSMGetEdgeEndToEndTransform(face, edge, profileVertex, edgeVertex, transform);
}

// Carries the profile along the listed chain from the current edge at the current vertex until
// the last edge: at a straight edge's far joint it is turned through the joint's corner angle
// (TWSMGetCornerAngleAtVertex, flag 1) about the line where the planes square to the two edges
// meet, and at every edge moved on to the next edge's far vertex. The walk stops at a parallel
// pair of planes or where no listed edge goes on; nextVertex is not read (each next vertex comes
// from the chain). The status of the last corner query, or 0x80004005 when a query or a move
// fails.
[[nodiscard]] int TWSMCarryProfileAlongChain(int profile, const TAG_LIST &chain, int currentEdge, int currentVertex,
                                             int nextVertex, int lastEdge);

// The arc-joint mask of every listed edge (1 its first vertex meets a curved edge of the list, 2
// its second, 3 both, 0 none), as a temporary index value; curved edges in `excluded` do not
// count. 1, or 0 when a vertex or the attribute fails.
[[nodiscard]] int TWSMMarkChainArcJointsExcluding(const TAG_LIST &edges, const TAG_LIST *excluded);
// 1 when the edge's arc-joint mask holds the bit of the vertex; 0 otherwise or on a failure.
[[nodiscard]] int TWSMIsChainEdgeEndAtArc(int edge, int vertex);
// 1 when another edge at the vertex carries the relief marker 10751.
[[nodiscard]] int TWSMVertexHasReliefEdge(int edge, int vertex);
// The first other listed edge at the vertex; *straight 1 when it continues the edge in a straight
// line there. 0, or 0x80004005 when a direction cannot be had.
[[nodiscard]] int TWSMFindStraightContinuation(const TAG_LIST &edges, int edge, int vertex, int *otherEdge,
                                               int *straight);

// Where the chain runs straight on from the edge, a line across the edge's layer face at the
// joint, square to the edge's side face, over the length, on both layers: the flanges on either
// side then meet at a face boundary. 0, or 0x80004005 when the layer face is not planar or a
// query or an imprint fails. Nothing is done without a chain.
[[nodiscard]] int TWSMImprintConnectEdgeLines(int edge, const TAG_LIST *chain, double length, double thickness);
