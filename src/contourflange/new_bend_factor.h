// Bookkeeping of a contour flange's new faces: the neutral factor of its bends,
// and its face markers mirrored into index values and collected into lists.
#pragma once

#include "taglist/tag_list.h"

// Index values written for the face markers 10210, 10211, 10005, 10221, 10002
// and 10003.
enum TWSMContourFlangeIndexMark {
  TWSMCFIndexSheetFace = 10235,
  TWSMCFIndexThickenedFace = 10236,
  TWSMCFIndexStartFace = 10237,
  TWSMCFIndexEndFace = 10238,
  TWSMCFIndexStartCap = 10239,
  TWSMCFIndexEndCap = 10240,
};

// Sets the neutral factor on both faces of every new bend: the given bend faces
// (else those marked 10210) that carry a bend attribute and lie on a cylinder,
// checked for a circular section against the caps (else those marked 10002). 0,
// 0x80004005 (no bends or caps, no other-layer face, no circular section) or
// the attribute's status.
[[nodiscard]] int TWSMSetNeutralFactorOnNewBends(int body, double neutralFactor, const TAG_LIST *bendFaces,
                                                 const TAG_LIST *capFaces);
// Gives every face of the body carrying one of the face markers the matching
// index value.
[[nodiscard]] int TWSMConvertTemporaryMarksToIndexMarks(int body);
// Adds the faces marked 10210, 10211, and 10005 or 10221 to the three lists
// (once each).
[[nodiscard]] int TWSMCollectFacesByTemporaryMark(int body, TAG_LIST *sheet, TAG_LIST *thickened, TAG_LIST *ends);
// Adds the faces with index values 10235, 10236, 10239, 10240, and 10237 or
// 10238 to the five lists (once each).
[[nodiscard]] int TWSMCollectFacesByIndexMark(int body, TAG_LIST *sheet, TAG_LIST *thickened, TAG_LIST *startCaps,
                                              TAG_LIST *endCaps, TAG_LIST *ends);

// The names the per-edge builder and the history-free edits call these by.
[[nodiscard]] inline int TWSMSetContourFlangeNeutralFactor(int body, double neutralFactor, const TAG_LIST *bendFaces,
                                                           const TAG_LIST *capFaces) {
  return TWSMSetNeutralFactorOnNewBends(body, neutralFactor, bendFaces, capFaces);
}
[[nodiscard]] inline int TWSMConvertFlangeMarkersToIndex(int body) {
  return TWSMConvertTemporaryMarksToIndexMarks(body);
}
[[nodiscard]] inline int TWSMCollectFlangeFacesByMarker(int body, TAG_LIST *sheet, TAG_LIST *thickened,
                                                        TAG_LIST *ends) {
  return TWSMCollectFacesByTemporaryMark(body, sheet, thickened, ends);
}
[[nodiscard]] inline int TWSMCollectFacesByIndexMarker(int body, TAG_LIST *sheet, TAG_LIST *thickened,
                                                       TAG_LIST *startCaps, TAG_LIST *endCaps, TAG_LIST *ends) {
  return TWSMCollectFacesByIndexMark(body, sheet, thickened, startCaps, endCaps, ends);
}
// Diagnostic of an edge whose interval the kernel cannot find: its body transmitted as
// "FindInterval", a report "FindInterval.rep" and a replay script "FindInterval" beside it, all in
// the process's private temporary folder. The result of the last file close, or 0x80004005 when
// the body cannot be asked or no path can be had; files that cannot be opened are skipped.
[[nodiscard]] int TWSMWriteFindIntervalReport(int edge);
