// Whether an edge of a sheet-metal part can take a corner break (chamfer or round): the host's
// own test, asked by the break corner for each edge it is given.
#pragma once

// *valid is 1 for a straight, sharp edge of a sheet-metal part that lies on no sheet-metal face
// and whose two faces are both thickness faces (neither a layer face nor a bend); else 0.
// 0x80070057 for a null out pointer; 0x80004005 when the edge's faces cannot be asked; else 0
// (also for a tag that names no edge, which is not valid).
int KrMIsEdgeValidForBreak(int edge, int *valid);
// The same rule for the newer features.
int KrMIsEdgeValidForBreakVersion2(int edge, int *valid);
