// Services of the exported interface's own query and bend-geometry units that are not built
// yet. Each one answers failure and does nothing else.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// 0 on success with the unclassified faces and the edges between two sheet-metal faces listed;
// 0x80004005 on failure.
[[nodiscard]] int TWSMFindUnknownFacesAndEdges(int body, TAG_LIST *faces, TAG_LIST *edges);
[[nodiscard]] int TWSMMarkBeadWireEnds(int wireBody, int startSegmentId, int endSegmentId);
[[nodiscard]] int TWSMPlaceBendAttrsOnFacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces, double angle, double nf);
[[nodiscard]] int TWSMPlaceFaceAttrsOnFacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces);
[[nodiscard]] int TWSMComputeRefoldMatrixOfBend(int bend, double thickness, TWTmat *tmat);
[[nodiscard]] int TWSMComputeAngleFromBend(int bendFace, double *angle);
