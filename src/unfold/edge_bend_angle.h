// The angle a bend edge turns through, asked by the contour flange's chain walk and the closed
// corner's edge checks.
#pragma once

// The sweep of a circular edge; otherwise the edge's sweep about the axis of a cylindrical face
// beside it (the last such face). 0, 0x80070057 for a null pointer, or 0x80004005 when a query
// fails; *angle is left as it was when no face of the edge is a cylinder.
[[nodiscard]] int TWSMGetEdgeBendAngle(int edge, double *angle);
