// Ends of wires and edge chains: the free ends of a wire by the sense of their edges, the end
// vertices of an open chain of listed edges, the start vertex of a sweep path by its section
// plane, and whether two edges lie along one another.
#pragma once

#include "taglist/tag_list.h"

struct KrMSectionPlane;

// The open ends of the wire: the first end is the one its edge leaves. *open 0 and both ends 0
// for a closed wire. 0, or 3 for more than two ends.
[[nodiscard]] int KrMOpenWire(int wire, int *open, int *firstEnd, int *secondEnd);
// 1 when some vertex of the listed edges meets exactly one of them (the chain is open), with the
// first two such vertices; 0 when closed.
[[nodiscard]] int KrMGetOpenChainEndVertices(const TAG_LIST *edges, int *first, int *second);
// The start vertex of a sweep path by the section plane: the end vertex on the plane nearest the
// plane's point, else the end of the edge that crosses the plane nearest the crossing, else the
// vertex nearest the plane. 0, 3 when none is found for two edges or more, or the kernel's code.
[[nodiscard]] int KrMGetStartingVertex(int count, const int *edges, const KrMSectionPlane *plane, int *vertex);
// *overlap is 1 when a stretch of edge b lies on edge a. 0 or the kernel's code.
[[nodiscard]] int TWDoEdgeAAndEdgeBOverlap(int a, int b, unsigned char *overlap);
