// Face queries and edits around rip edges and corners: the dihedral angle at an edge and the
// taper that stands a face square to its neighbour.
#pragma once

// Pi minus the angle between the normals of the edge's two faces at the edge's mid point; 1, or
// 0 when the edge has not two faces or a normal cannot be had.
[[nodiscard]] int TWSMGetDihedralAngleAtEdge(int edge, double *angle);
// Turns otherFace about its common edge with face until it stands square (draft angle 0) to
// face's normal; with preTaper it is first turned by 1e-5. 1 when the last taper succeeds.
[[nodiscard]] int TWSMTaperFaceSquare(int face, int otherFace, int preTaper);
