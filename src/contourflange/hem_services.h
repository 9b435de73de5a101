// Services round the hem: the hem edges split into connected groups and grouped by layer face,
// whether a chain's two ends lie on one face, the bends a hem over collinear edges leaves
// between coplanar faces removed, and a number written the same whatever the process locale.
#pragma once

#include <map>
#include <set>
#include <string>

#include "taglist/tag_list.h"

using TWSMEdgeSet = std::set<int>;
using TWSMEdgeGroups = std::map<int, TWSMEdgeSet>;

// Moves the edge and every edge of *remaining connected to it (through shared vertices, and
// through arcs that join them) into *group; the arcs joining them enter the group too. 0, or
// 0x80004005 when a vertex query fails (traced).
[[nodiscard]] int GetAllConnectedEdgesToEdge(int edge, TWSMEdgeSet *remaining, TWSMEdgeSet *group);
// Empties *edges into groups of connected edges keyed 0, 1, ...; the first failure's status.
[[nodiscard]] int TWSMGroupConnectedEdges(TWSMEdgeSet *edges, TWSMEdgeGroups *groups);
// Groups the listed edges by their layer face (edges of one face are taken out of the list with
// the first of them); edges whose layer face is a bend are not grouped. 0.
[[nodiscard]] int TWSMGroupHemEdgesByLayerFace(TAG_LIST *edges, TWSMEdgeGroups *groups);
// *same = 1 when the layer faces of the chain's end edges are one face; an end on a bend looks
// through to the layer face of a listed edge that shares a live vertex with it. 0.
[[nodiscard]] int TWSMHemChainEndsOnSameFace(int endEdgeA, int endEdgeB, const TAG_LIST *edges, int *same);
// Removes the outer bends among the faces that lie between coplanar faces (a sheet-metal
// neighbour edge collinear with an adjacent edge) and rebuilds each without history; the list
// becomes the faces kept followed by the rebuilt bends and their counterparts. The first
// failure's status.
[[nodiscard]] int TWSMRemoveRedundantHemBends(TAG_LIST *faces);
// The value with 15 decimals, a point as decimal separator whatever the process locale.
[[nodiscard]] std::string TWSMFormatDoubleInCLocale(double x);
