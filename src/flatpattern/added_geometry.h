// Geometry the host attaches to a folded part (curves, points, coordinate frames) kept on the
// faces it lies on, so that the unfold and refold carry it, read back from the part in its
// current state, and deleted. The records themselves are the moniker library's added-geometry
// items (moniker/added_geometry.h).
//
// Curves are stored in pieces, one per face they cross, each with the part of the curve's
// parameter range it covers; pieces on the inner side of a bend are kept on the outer side and
// remember their layer. Reading back chains the pieces of one curve again, closes their small
// gaps and joins them into one curve; a joined curve that is straight becomes a line.
#pragma once

#include <qz/qz.h>

#include <utility>
#include <vector>

// One piece of added geometry while it is prepared or read back.
struct TWSMAddedGeometryPiece {
  double curveInterval[2] = {0, 0};  // the interval the host gave with the curve
  double pieceInterval[2] = {0, 0};  // what of the curve this piece covers (none for points, transforms)
  int sourceEntity = 0;              // the host's curve, point or transform
  int carrier = 0;                   // the face it lies on (an edge while it is prepared)
  int storedGeometry = 0;            // the copy or derived geometry kept in the record
  int inputFace = 0;                 // the face the host named with the entity
  int layer = 0;                     // sheet-metal layer of the face the host drew it on
  unsigned char periodic = 0;
  double range[2] = {0, 0};          // the source curve's parameter range
  unsigned char closed = 0;
};

// Stores each curve, over its interval (two doubles per curve), on the faces of the body it lies
// on within the tolerance. The records name as their source the host's entity of each curve
// (hostSources, one per curve, when the host gave another tag than the curve stored, such as a
// trimmed curve for its basis), else the curve. 0, or 0x80004005 with nothing stored.
[[nodiscard]] int TWSMAddCurvesToUnfold(int body, double tolerance, const int *curves, const double *intervals,
                                        const int *faces, int count, const int *hostSources = nullptr);
// Stores each point on the face nearest to it within the tolerance; a point farther than that
// from every face is skipped. The host's points are left as they are. 0, or 0x80004005.
[[nodiscard]] int TWSMAddPointsToUnfold(int body, double tolerance, const int *points, const int *faces, int count);
// Stores a copy of each transform on the face nearest to its origin. 0, or 0x80004005.
[[nodiscard]] int TWSMAddTransformsToUnfold(int body, const int *transforms, const int *faces, int count);

// Per source entity one item: the geometry in the body's current state (the joined curve, or the
// point or transform), its interval (two doubles), the face that carries it and the face the host
// named. The four arrays are malloc'd for the caller to free(); all null and *count 0 when the
// body carries no added geometry or on failure. 0, or 0x80004005.
[[nodiscard]] int TWSMGetAddedUnfoldedGeometry(int body, double tolerance, int **curves, double **intervals,
                                               int **faces, int **inputFaces, int *count);
// Removes the records from every face of the body; every face is visited. 0, or 0x80004005.
[[nodiscard]] int TWSMDeleteAddedUnfoldedGeometry(int body);

// ---- steps, published for their tests ---------------------------------------------------------

// Distances below this are the kernel's noise: no stretch of curve, no gap to close, no bound to
// search within.
inline constexpr double kTWSMAddedGeometryNoise = 1e-9;

// Bit of a bend's properties that marks the inner side of the bend.
inline constexpr int kTWSMInnerBendSide = 0x2;

// Range options of the searches: the nearest entity, bounded by the distance when it is above 0.
QZ_range_o_t TWAddedGeometryRangeOptions(double bound);
// The order pieces are kept in: by source entity, then by the start of the piece interval.
bool TWAddedGeometryPieceBefore(const TWSMAddedGeometryPiece &a, const TWSMAddedGeometryPiece &b);

// The distinct surfaces, in the order first met, of the body's faces on layer 1 or 2. 0, or the
// kernel's code.
[[nodiscard]] int GetSurfacesOfBody(int body, std::vector<int> *surfaces);
// The face, among those of the surfaces, nearest to the position, and the nearest point on its
// surface; the search is bounded by the tolerance when it is not 0. *face 0 when none is found.
// 0, or 0x80004005 when the kernel fails.
[[nodiscard]] int TWSMFindFaceUnderPosition(const std::vector<int> &surfaces, const QZ_VECTOR_t &position,
                                            double tolerance, QZ_VECTOR_t *point, int *face);
// Whether the source curve at the start, end and middle of the piece interval lies on the edge's
// curve, within a tenth of the tolerance.
[[nodiscard]] bool IsEdgeCurveOnOrigCurve(const double pieceInterval[2], double tolerance, int sourceCurve,
                                          int edgeCurve);
// The face of the other layer across from the face, the one nearest to the position when the
// face has several. 0, or 0x80004005.
[[nodiscard]] int TWSMOtherLayerFaceNear(int face, const QZ_VECTOR_t &position, int *other);
// One curve joined from the B-curves, which run end to start in this order, and its interval.
// 0, or 0x80004005.
[[nodiscard]] int TWJoinAddedGeometryCurves(const std::vector<int> &curves, int *joined, double interval[2]);
// A sheet on a copy of the face's surface over the face's whole uv box (no holes, no trims).
// 0, or the kernel's code.
[[nodiscard]] int TWSMMakeSheetFromFaceNoHoles(int face, int *sheet);
// Moves the parameter of a piece end that lies just outside the face onto the face's boundary.
// 0, or the kernel's code.
[[nodiscard]] int TWSMClipPieceEndToFace(double *parameter, const QZ_VECTOR_t &end, int face, int curve);
// The uncovered stretch between two pieces of one curve when it is longer than the tolerance: it
// takes the later piece's curve, carrier, input face and layer. False when there is none.
[[nodiscard]] bool TWSMAddedGeometryGap(double tolerance, const TWSMAddedGeometryPiece &previous,
                                        const TWSMAddedGeometryPiece &piece, TWSMAddedGeometryPiece *gap);
// Kahn's order of the nodes 0 .. largest index of the pairs (from, to): nodes of in-degree 0 in
// ascending order first. False, with nothing written, when no node has in-degree 0.
[[nodiscard]] bool TWSMOrderPiecesTopologically(const std::vector<std::pair<int, int>> &pairs,
                                                std::vector<int> *order);
