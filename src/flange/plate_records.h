// Face collectors that feed the plate records of a feature's history-free editing data: the
// chains of thickness faces at the corners of a bend, and the thickness faces around a face.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "moniker/sync_data.h"

// Key edge (an edge across the thickness at an end of a bend's tangent line) -> the chains of
// thickness faces that start on either side of it.
using TWSMPlateFaceGroups = std::map<int, std::set<std::vector<int>>>;

// The plate-face groups around the bend face at its edges shared with the neighbour face. A bend
// face without a sheet-metal attribute gives none; failed queries skip what they concern.
void TWSMCollectPlateFaceGroups(int bendFace, int neighbourFace, double thickness, TWSMPlateFaceGroups *groups);

// Adds to the set each thickness face across an edge of the face.
void TWSMCollectAdjacentThicknessFaces(int face, TWSMFaceSet *faces);

// Writes 0, then the first thickness face across an edge of faceB (edges with two fins, in the
// kernel's order) other than faceA and faceB; nothing for a zero face or a failed query.
void TWSMFindAdjacentThicknessFace(int faceA, int faceB, int *out);
