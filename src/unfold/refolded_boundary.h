// The sheet of a refolded boundary: the refolded curves of a flat sheet's edges joined into a
// wire and filled with a face, each new edge taking its flat edge's place in the edge map and its
// bend-line mark.
#pragma once

#include <qz/qz.h>

#include <functional>
#include <vector>

#include "base/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/pair_arrays.h"

// From this compute version on, a flat face is refolded through a sheet made from it and its bend
// edges are chamfered.
inline constexpr unsigned kTWSMFaceSheetRefoldVersion = 3;

struct TWSMRefoldedEdge {
  int flat = 0;      // the flat sheet's edge
  int curve = 0;     // its refolded curve (the wire takes it up)
  QZ_INTERVAL_t interval{};
  int flatType = 0;  // 1 line, 3 circle, 4 ellipse, 5 other
  int kind = 0;      // 1 line, 3 arc, 5 curve on the surface
};

// Marks of the new edge made from the refolded edge; 0 or a status.
using TWSMRefoldedEdgeMarks = std::function<int(const TWSMRefoldedEdge &edge, int newEdge)>;

// The wire of the curves (vertex gaps up to tolerance closed) filled with one face in *out. Each
// pair whose second member is a flat edge (when the map is not empty; none is a failure) gets the
// new edge; a 10009 or 10010 on the flat edge moves to it, then the marks step runs. Curves not
// taken up are deleted. 0x80004005 or the marks step's status; nothing is left in *out on failure.
[[nodiscard]] int TWSMMakeSheetFromRefoldedEdges(std::vector<TWSMRefoldedEdge> *edges, double tolerance,
                                                 QZ_logical_t sense, TWTagPairArray *pairs,
                                                 const TWSMRefoldedEdgeMarks &marks, int *out);
// A flat point carried onto the bend's surface: 1 carried into out, 0 not carried (it lies off
// the surface's development and is left out), -1 failure.
using TWSMFlatPointCarrier = std::function<int(const TWPoint3 &flat, TWPoint3 *out)>;
// The curve on the surface through the edge's carried samples (closed when the edge is) and its
// carried end points: six samples along a straight edge, twice as many while the curve through
// them strays from the surface by more than 1e-5. 0, 900 when a point cannot be carried or no
// curve lies on the surface, else the kernel's code.
[[nodiscard]] int TWSMRefoldCurveOnSurfaceBySamples(int edge, int surface, const TWSMFlatPointCarrier &carry,
                                                    TWPoint3 *start, TWPoint3 *end, int *curve, double interval[2]);
// The edge's points at even steps of its interval, count of them (at least two), in the edge's
// sense, its ends included. False when the kernel cannot answer.
[[nodiscard]] bool TWSMEdgePointsAtEvenSteps(int edge, int count, std::vector<TWPoint3> *points);
// The largest vertex precision of the sheet, at least 1e-5.
[[nodiscard]] double TWSMRefoldWireTolerance(int sheet);

// The refold of one loop of the face into a sheet; a PartOutcome's success.
using TWSMLoopRefold = std::function<bool(int loop, TWTagPairArray *edgeMap, int *sheet)>;
// A step on the refolded sheet before its edge marks are carried and it is thickened; true on
// success.
using TWSMRefoldedSheetStep = std::function<bool(int *sheet)>;

// What the refold of a flat face's loops holds: the edge map, the inner loops' sheets and the
// sheet made from the face; the sheets not handed on and the map go with it.
struct TWSMRefoldedFaceLoops {
  TWTagPairArray edgeMap;
  TAG_LIST inner;
  int faceSheet = 0;
  bool consumed = false;  // the loop step took the face sheet (a one-loop face)
  std::vector<int> keepSquare;  // face edges the sheet is not extended at (rims rebuilt otherwise)
  TWSMRefoldedFaceLoops() = default;
  TWSMRefoldedFaceLoops(const TWSMRefoldedFaceLoops &) = delete;
  TWSMRefoldedFaceLoops &operator=(const TWSMRefoldedFaceLoops &) = delete;
  ~TWSMRefoldedFaceLoops();
};
// The loops of the flat face (from version 3 of the sheet made from it) refolded one by one: the
// outer loop's sheet into *piece, the inner ones' into loops->inner. 0, the face sheet's status,
// or 0x80004005.
[[nodiscard]] int TWSMRefoldFaceLoops(int face, unsigned computeVersion, const TWSMLoopRefold &refoldLoop,
                                      TWSMRefoldedFaceLoops *loops, int *piece);

struct TWSMSurfaceFaceRefoldArgs {
  int face;
  double thickness;
  int namingFeatureId, featureType;
  unsigned computeVersion;
  int body, namingOwner;
  TWSMLoopRefold refoldLoop;
  TWSMRefoldedSheetStep place;  // may be empty
  TWSMRefoldedSheetStep thickened;  // on the solid piece; may be empty
  int *piece;
};
// A flat face of a conical or developed bend refolded into a solid piece: from version 3 through a
// sheet made from the face; each loop refolded, the inner loops' sheets imprinted as holes on the
// outer one's, the sheet placed, its edge marks carried, thickened, from version 3 its bend edges
// chamfered, and its faces given the flat face's attributes and names. 0x80070057 for a null face,
// a passed-on status, else 0x80004005; after a failure the piece made so far stays in *piece for
// the caller's rollback.
[[nodiscard]] PartOutcome TWSMRefoldSurfaceBendFace(const TWSMSurfaceFaceRefoldArgs &args);
