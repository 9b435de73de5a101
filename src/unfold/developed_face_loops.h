// The loops of a developed bend face, each made a boundary sheet, moved into the development
// frame, developed into a flat sheet and moved back; the inner loops' sheets imprinted as holes on
// the outer loop's. Conical and developed-surface bends share it.
#pragma once

#include <qz/qz.h>

#include <functional>

#include "math/tw_math.h"
#include "base/part_outcome.h"

struct TWTagPairArray;

// One developed curve of a boundary: the boundary edge it stands for and its interval.
struct TWSMDevelopedCurve {
  int edge;
  int curve;
  QZ_INTERVAL_t interval;
};

// A step on a loop's boundary sheet before it is moved (it may replace the sheet); true on success.
using TWSMLoopSheetStep = std::function<bool(int *sheet)>;
// The flat sheet of a boundary sheet in the development frame; true on success.
using TWSMLoopSheetDeveloper = std::function<bool(int boundary, int *flat)>;

// *flatSheet the outer loop's flat sheet with the holes imprinted; boundary and hole sheets are
// deleted on every path. 0 or 0x80004005; after a failure past the outer sheet the out slot
// holds it for the caller to delete.
[[nodiscard]] PartOutcome TWSMDevelopBendFaceLoops(int face, const TWTmat &placement, TWTagPairArray *pairs,
                                                   const TWSMLoopSheetStep &prepare,
                                                   const TWSMLoopSheetDeveloper &develop, int *flatSheet);
// The largest vertex precision of the boundary, at least 1e-6.
[[nodiscard]] double TWSMBoundaryWirePrecision(int boundary);

// Lowers the precision of each edge and vertex of the sheet to what its geometry needs. A face
// filled from a wire is first given a span fitted to its edges, whose gap (some 1e-3 on a bend)
// the kernel keeps in their precisions after the face's own surface is attached; left there, it
// reaches every wire, offset and thickened edge made from the sheet. False when an enquiry fails.
[[nodiscard]] bool TWSMTightenSheetPrecisions(int sheet);
