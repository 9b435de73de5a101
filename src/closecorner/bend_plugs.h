// The bend plug of a closed corner: the piece of a bend body beyond the bend's end plane that
// reaches over to the neighbouring flange. Its edges carry the map-curve kinds 6 to 9 and the
// temporary markers of the plug band (unfold/bend_plug_markers.h). The unfold lays the plug out
// in the flat as its own outline; the refold cuts the plug off the refolded bend, trims and
// unites it again; both name the plug's faces so that references to them survive.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWTagPairArray;

// More markers of the plug band: the corner vertices of the outline and the far ends of the edges
// at a rebuilt corner point.
inline constexpr int kTWSMPlugFirstCornerVertex = 10606;
inline constexpr int kTWSMPlugSecondCornerVertex = 10607;
inline constexpr int kTWSMPlugRebuiltCornerEnd = 10609;
// The flat outline holds at most four curves.
inline constexpr int kTWSMPlugMaxCurves = 4;

// *found = 1 when an edge of the entity is the working edge of a pair whose model edge is a plug
// edge of any kind (6 to 9), else 0; 0, 0x80070057 without pairs or out-pointer, 0x80004005 when
// the entity's edges cannot be listed.
[[nodiscard]] int TWSMFaceHasMappedBendPlugEdge(int entity, TWTagPairArray *pairs, int *found);

// ---- steps of the flat outline --------------------------------------------------------------
// The stationary face of the bend: on layer 1 its Face1 face, else the other-layer face of the
// Face1 face of its other-layer twin. The layer query's negative status unchanged, 0x80004005
// for any other failure.
[[nodiscard]] int TWSMFindBendPlugStationaryFace(int bend, int *stationary);
// The bend edge (not one of the plug edges) next to the first kind-7 plug edge gives its far end
// as the first corner vertex (marker 10606); the one next to the first kind-8 plug edge gives the
// shared end as the second (10607). The marker put's status unchanged; 0x80004005 when a kind or
// vertex cannot be read.
[[nodiscard]] int TWSMMarkBendPlugCornerVertices(TAG_LIST *plugEdges, int bend, int *vertex1, int *vertex2);
// The first two mold edges at the vertex into the slots still 0; false when the vertex's edges
// cannot be listed.
[[nodiscard]] bool TWSMGetMoldEdgesAtVertex(int vertex, int *moldEdge1, int *moldEdge2);
// The straight side edge at the corner vertex (not a mold edge, not kind 9), marked 10603 once.
// 0; the marker's status; 0x80004005 when there is none or a query fails.
[[nodiscard]] int TWSMMarkBendPlugSideEdge(int vertex, int *edge);
// The bend's mold edge that is one of the two and its face other than the bend (both 0 when the
// bend has none of them); false when a query fails.
[[nodiscard]] bool TWSMFindBendMoldEdgeAndFace(int bend, int moldEdge1, int moldEdge2, int *face, int *edge);
// True when both sheet-metal ids can be read and are equal.
[[nodiscard]] bool TWSMEntitiesHaveSameSMID(int a, int b);
// The flange across another mold edge of the bend, with an id other than the face at edge's;
// false when an id or a query fails (0s when there is none).
[[nodiscard]] bool TWSMFindOtherFlangeOfBend(int bend, int edge, int *face, int *otherEdge);
// The unbend transform of the bend alone: the stationary side stays, the other is laid flat;
// 0 or 0x80004005.
[[nodiscard]] int TWSMComputeBendPlugUnbendTransform(int stationary, int bend, int face1, int face2, int option,
                                                     TWTmat *transform);

struct TWSMBendPlugCornerRecord {
  int stationary;
  int face1;
  int vertex1, vertex2;
  int moldEdge1, moldEdge2;
  int otherEdge;
  TWTmat unbend;
  TWPoint3 *P1, *P2, *P3;
};
// P1 and P2 from the corner vertices, one of them laid flat; P3 where the bisector of the mold
// edges through P1 meets the line through P2 square to the other flange's mold edge, pushed
// 2e-6 away from P2. 0, or 0x80004005 (parallel or skew lines, a failed query).
[[nodiscard]] int TWSMComputeBendPlugCornerPoints(const TWSMBendPlugCornerRecord &record);
// The first edge of the list with a map-curve attribute of kind 3 (any of its attributes);
// false when none or a query fails.
[[nodiscard]] bool TWSMFindCornerMapCurveEdge(TAG_LIST *edges, int *edge);

struct TWSMBendPlugArcArgs {
  TAG_LIST *plugEdges;
  TWTagPairArray *pairs;
  TWTmat foldTransform;
  int bend;
  TWPoint3 P1, P3, P2;
  int *count;
  int *curves;         // kTWSMPlugMaxCurves
  double *intervals;   // 2 per curve
  int *markers;        // kTWSMPlugMaxCurves
};
// The outline round the developed corner curve: three curves (line from P2, arc, line to P1)
// or four with the connecting line second when the line to P1 crosses the arc twice. 0 or
// 0x80004005.
[[nodiscard]] int TWSMBuildBendPlugArcOutline(const TWSMBendPlugArcArgs &args);
// Puts the outline's curves into the direction the flat loop runs: all reversed when the edge
// after the kind-8 edge round the bend is no plug edge, else the first and last curve swapped
// when the last one is the first to touch the flat body's vertices. 0 or 0x80004005.
[[nodiscard]] int TWSMOrderBendPlugFlatCurves(int bend, TAG_LIST *plugEdges, int flatBody, int count, int *curves,
                                              double *intervals, int *markers);

// ---- plugs through unfold naming and refold ----------------------------------------------------
// The vertex two edges share into *vertex (unchanged when none); 0 or 0x80004005.
[[nodiscard]] int TWSMGetCommonVertexOfEdges(int edgeA, int edgeB, int *vertex);
// Appends the start edge and the plug edges of the face (kinds 6 to 9, mold edges left out)
// chained to it through shared vertices; 0 or 0x80004005.
[[nodiscard]] int TWSMCollectConnectedBendPlugEdges(int startEdge, int face, TAG_LIST *edges);
// The face the plug faces next to the edge are named from (0 when none); 0 or 0x80004005.
[[nodiscard]] int TWSMFindBendPlugNamingFace(int bend, int edge, TAG_LIST *kind8Edges, int *face);
// Cuts the plug off the refolded bend body at the plane square to the bend axis through C, trims
// it by the cutting plane and unites the two again; 0 (also for a face that is no cylinder) or
// 0x80004005.
[[nodiscard]] int TWSMCutBendPlugFromBend(int bendBody, TWPoint3 P, int refoldedFace, int plane, TWPoint3 C);
// Gives the curved edges of the refolded face at the corner their plug kinds, chains the kinds on
// and names the faces across them; 0 or the first failure.
[[nodiscard]] int TWSMClassifyRefoldedBendPlugEdges(int flange, int face, TAG_LIST *kind8Edges, int refoldedFace,
                                                    int cornerVertex, TWPoint3 P, int ownerId, int owner);
