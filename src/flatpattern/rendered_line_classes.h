// Sorting the lines of a rendered flat into outline, inner loops, formed regions with the side
// they rise to, and plain lines, each visible or hidden piece with its 2-D curve in the view.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "flatpattern/flat_pattern_records.h"
#include "flatpattern/hidden_line.h"

// Classes of a rendered line.
enum TWSMRenderedClass : int32_t {
  TWSM_CLASS_PLAIN = 1,
  TWSM_CLASS_FORMED = 2,
  TWSM_CLASS_SHEET_TO_FORMED = 3,  // only while classifying
  TWSM_CLASS_INNER_LOOP = 4,
  TWSM_CLASS_OUTER_LOOP = 5,
};

// A 2-D curve shared by the pieces cut from one line; released with the last of them.
using TWSMSharedCurve = std::shared_ptr<TWG2DCurveHolder>;
TWSMSharedCurve TWSMMakeSharedCurve();

struct TWSMClassifiedPiece {
  CVHLSegment *segment = nullptr;
  TWSMSharedCurve curve;
  int32_t pieceClass = 0;
  int32_t side = 0;
};

// The pieces in the order they were found, with the position of each segment among them.
struct TWSMClassifiedPieces {
  std::vector<TWSMClassifiedPiece> pieces;
  std::unordered_map<const CVHLSegment *, size_t> positions;
  bool Contains(const CVHLSegment *s) const { return positions.count(s) != 0; }
  void Append(CVHLSegment *s, TWSMSharedCurve curve, int32_t pieceClass, int32_t side);
};

[[nodiscard]] bool TWSMClassifyRenderedEdges(const CVHLEntityItem *item, const TWSMLayerPlane *top,
                                             const TWSMLayerPlane *bottom, TWSMClassifiedPieces *out);
// A segment of a line between a sheet face and a formed region (the line of the edge): on an inner
// loop of the sheet face the segment and every visible segment of the loop's other edges become
// the formed region's rim on the side; elsewhere the segment is a plain line. The loop's lines are
// looked up in the item. False when a query or projection fails.
[[nodiscard]] bool TWSMClassifyInnerLoopOfEdge(CVHLSegment *segment, const CVHLLine *line, const CVHLEntityItem *item,
                                               const TWSMSharedCurve &curve, const int *side, int edge,
                                               const TWSMLayerPlane *top, TWSMClassifiedPieces *out);
// False when the edge is to be left out.
[[nodiscard]] bool TWSMGetRenderedEdgeClass(int edge, const TWSMLayerPlane *top, const TWSMLayerPlane *bottom,
                                            int *edgeClass, int *side);
// False when the face's points cannot be gathered; *side is written only when it leaves.
[[nodiscard]] bool TWSMFaceLeavesSheet(int face, const TWSMLayerPlane *top, const TWSMLayerPlane *bottom, int *leaves,
                                       int *side);
