// The flat pattern of a part, made in place: every bend unbent about a stationary face or edge,
// the flat laid on the caller's frame with the transforms of its sheet-metal attributes and its
// added geometry, and the bend-centre-line information written on its bends. By reference edge
// (the edge and its neighbour at the reference vertex are marked across the unbend and land on
// the frame) or by stationary entity (only folded bends cause an unbend).
#pragma once

#include <array>

#include "math/tw_math.h"
#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

// The frame a flat is laid on: its plane through root_pt with normal `normal`, u_direction its
// first axis.
struct TWSMFlatPlacement {
  TWPoint3 root_pt;
  TWDirection3 normal;
  TWDirection3 u_direction;
};

// Markers that find the reference edge again after the unbend replaced faces and edges.
enum TWSMFlatPatternMarker {
  TWSM_FLAT_REF_EDGE = 0,        // the reference edge on a layer face
  TWSM_FLAT_REF_NEIGHBOUR = 1,   // its neighbour at the reference vertex
  TWSM_FLAT_BEND_REF_EDGE = 2,   // the reference edge on a bend face
  TWSM_FLAT_BEND_PREVIOUS = 3,   // its neighbour, the previous edge of the loop
  TWSM_FLAT_BEND_NEXT = 4        // its neighbour, the next edge of the loop
};

// The placement as nine doubles (origin, normal, first axis), as debug files take it; zeros
// for null.
std::array<double, 9> TWSMFlatPlacementFrame(const TWSMFlatPlacement *placement);

// The unbend driver's algorithm for a flat by reference edge: 1 below version 3, 2 up to 12,
// 4 from 13 (unsigned).
unsigned TWSMFlatPatternUnbendSelector(unsigned version);

// The flat by reference edge; *body may be replaced. 0x80070057 for a null body or edge;
// 0x80004005 on a failed query or placement; the unbend's status when it fails; otherwise the
// status of the centre-line writer. A failure leaves the model as it was.
[[nodiscard]] int TWSMCreateFlatPatternByReferenceEdge(int *body, int referenceEdge, int referenceVertex,
                                         const TWSMFlatPlacement *placement, int namingId, int featureType,
                                         int namingSwitch, int strip, int unused, int *unfoldError, unsigned version,
                                         int place);
// The flat by stationary face, bend or edge; the same codes.
[[nodiscard]] int TWSMCreateFlatPatternByStationaryEntity(int *body, int stationary, const TWSMFlatPlacement *placement,
                                            int namingId, int featureType, unsigned version, int namingSwitch,
                                            int strip, int place, int *unfoldError);

// Adds every face with a bend or deformed-bend attribute; non-zero on success.
[[nodiscard]] int TWSMGetAllBends(int body, TAG_LIST *bends);
// Adds each bend not yet unfolded; 0 when a bend cannot be asked, else 1.
[[nodiscard]] int TWSMCollectFoldedBends(TAG_LIST *folded, TAG_LIST *bends);
// Keeps one face-and-bend attribute per face (its own id's on the faces sharing it); 0 or
// 0x80004005.
[[nodiscard]] int TWSMRemoveRepeatedFABAttributes(int body);
// The face (or edge) to hold still for a reference edge: the layer-1 face on which it (or its
// twin) lies, else a bend's edge, else a bend. 0, or 0x80004005 on a failed query.
[[nodiscard]] int TWSMFindFlatStationaryEntity(int body, int *entity);
// Marks the reference edge and its neighbour at the vertex; *flag 1 when they lie on a layer
// face. 0, or 0x80004005.
[[nodiscard]] int TWSMMarkFlatReferenceEdges(int referenceEdge, int referenceVertex, int *flag);
// Turns the flat so that the marked reference vertex, face normal and edge land on the frame;
// 0, or 0x80004005 (the caller rolls back).
[[nodiscard]] int TWSMPlaceFlatByReferenceEdge(int body, const TWSMFlatPlacement *placement, const TWSMID *id);
// Lays the flat on the frame by the reference edge on the face (centred on root_pt along the
// normal when place is on, else by its low corner); non-zero on success.
[[nodiscard]] int TWSMPlaceFlatByEdgeFrame(int body, int referenceEdge, int face, const TWSMFlatPlacement *placement, int strip,
                             int place);
// The frame of a straight edge on a face; *edge replaced by the face's edge with a sheet-metal
// neighbour when it is gone. 1, or 0.
[[nodiscard]] int TWSMGetEdgeFrameOnFace(int face, int *edge, TWVector3 *xAxis, TWVector3 *normal, TWPoint3 *origin);
// The face's first edge beside a reference-thickness face (0 when none); 0 when a query fails,
// else 1.
[[nodiscard]] int TWSMFindEdgeNextToRefThkFace(int face, int *edge);
// True when the point lies within 1e-8 of the edge's curve.
[[nodiscard]] bool TWSMIsPointOnEdgeCurve(const double point[3], int edge);
// Moves the added geometry of the body's faces by the kernel transform; 0, the added-geometry
// services' error, or 900.
[[nodiscard]] int TransformAddedGeometry(int body, int transform);
