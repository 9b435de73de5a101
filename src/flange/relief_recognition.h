// Bend reliefs read back from the faces of a part: the notch beside each end of a bend (its
// wall, its far face, its depth and width, rectangular or round), and the solid that cuts such a
// notch at one end of a bend's mold edge. History-free relief edits work from these.
#pragma once

#include "taglist/tag_list.h"

// Relief kinds as the bend-relief attribute and the recognition give them.
enum TWSMReliefKind { TWSMReliefRectangular = 51, TWSMReliefRound = 52, TWSMReliefRip = 53 };

// Up to two reliefs at the ends of a bend face, read on its first mold edge that shows one.
// endFaces (0 when the notch has none), farFaces and reliefWalls per relief; kind and the two
// lengths (length1 the depth, length2 the width) are those of the last relief found. 0, or
// 0x80004005 when a vertex, point or tangent query fails. A face without a bend attribute
// answers 0 and leaves *count as it was.
[[nodiscard]] int TWSMGetBendReliefInfo(int bendFace, int *count, int *kind, double *length1, double *length2,
                                        int endFaces[2], int farFaces[2], int reliefWalls[2]);
// The same with the kind and the lengths kept per relief.
[[nodiscard]] int TWSMGetBendReliefInfoPerEnd(int bendFace, int *count, int kind[2], double length1[2],
                                              double length2[2], int endFaces[2], int farFaces[2], int reliefWalls[2]);

// Purges the output and adds, for every bend of the list that is not the inner face of its pair,
// the end faces, far faces and walls of its reliefs that carry the history-free relief attribute.
// The status of the last props read or recognition.
[[nodiscard]] int TWSMCollectSyncBendReliefFaces(TAG_LIST *bends, TAG_LIST *out);

// Checks the bend's relief attribute against the relief read at its ends (the last one found:
// kind, width, depth within 1e-5). With update set, a stale or missing attribute is rewritten
// from what was read, on the bend and on its face on the other layer. 1 when the attribute agrees
// with the geometry (after the rewrite), or when no relief is read (nothing changed); 0 when it
// does not and update is clear; 0x80070057 for a face without a bend attribute; 0x80004005 when
// the reading or a write fails. *changed (1 when rewritten) and *reliefs (the reliefs read) are
// optional.
[[nodiscard]] int TWSMValidateBendReliefAttribute(int bend, int update, int *changed, int *reliefs);

// The first vertex of the face that lies on an outer bend face, and the first mold edge at that
// vertex; both 0 when there is none. Always 0.
[[nodiscard]] int TWSMFindOuterBendMoldEdgeAtFace(int face, int *moldEdge, int *vertex);

// The solid that cuts a relief of the kind, width and depth at the vertex end of the mold edge,
// through the thickness of the sheet face on the edge. Its side faces carry the markers 10002
// (facing out of the sheet face across the edge), 10003 (the bottom, and every curved face),
// 10005 (facing back along the edge) and 10013 (facing past the edge's end). 0 with *tool set,
// 0 with *tool 0 when the profile cannot be made, or 0x80004005.
[[nodiscard]] int TWSMMakeReliefTool(int moldEdge, int vertex, int kind, double width, double depth, int *tool);
