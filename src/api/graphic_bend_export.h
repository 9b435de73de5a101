// The graphic bend lines of a face as polylines clipped to the face, for the host.
#pragma once

#include <qz/qz.h>

// Imprints the lines on the face and hands back the polyline of every edge they make (C-runtime
// arrays, *count polylines): 0, 900 for failures and for missing lines. The caller rolls the
// imprint back.
[[nodiscard]] int TWSMGetGraphicBendLinePolylines(const int *face, const int *lineCount, const int **lines,
                                                  const QZ_INTERVAL_t **intervals, int *count, int **pointCounts,
                                                  double **points);
// The polylines of the face's graphic bend lines (of its twin on the other layer when it has
// none and useOtherLayer is set), the model as it was afterwards. A face without lines gives no
// polylines and 0; 900 only when the twin cannot be looked up.
[[nodiscard]] int TWGetGraphicBendPolylinesOfFace(int face, int useOtherLayer, int *fromOtherLayer, int *count,
                                                  int **pointCounts, double **points);
