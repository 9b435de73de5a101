// Role marks that the edge rip and the conversion to sheet metal put on the faces of the corner
// pieces they build, in the close-corner attribute: 12 corner patch, 13 conversion corner piece,
// 14 corner block (with its inner corner point), 15 conversion piece whose neighbours are offset.
#pragma once

// Each adds a close-corner attribute; 0, 919 without the definition, or the kernel's code.
[[nodiscard]] int TWSMPutCloseCornerRole12(int entity);
[[nodiscard]] int TWSMPutCloseCornerRole13(int entity);
[[nodiscard]] int TWSMPutCloseCornerRole14(int entity, const double point[3]);
[[nodiscard]] int TWSMPutCloseCornerRole15(int entity);

// 1 when any close-corner attribute of the entity has the role, else 0.
[[nodiscard]] int TWSMHasCloseCornerRole12(int entity);
[[nodiscard]] int TWSMHasCloseCornerRole13(int entity);
[[nodiscard]] int TWSMHasCloseCornerRole14(int entity);
[[nodiscard]] int TWSMHasCloseCornerRole15(int entity);
// The point of the first role-14 mark that has one: 1 (out untouched when no mark gives a point),
// 0 without attributes or on a failed query.
[[nodiscard]] int TWSMGetCloseCornerRole14Vector(int entity, double out[3]);
// 1 when the face has role 12 and an edge at one of its vertices carries a bend attribute.
[[nodiscard]] int TWSMIsRole12FaceTouchingBendEdge(int face);
