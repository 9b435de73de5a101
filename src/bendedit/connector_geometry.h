// Connector geometry of history-free bend edits: construction planes, cylinders, lines and
// points of the part that carry the sheet-metal id of the bend they anchor (the connector id),
// found again by id and position so that a later request reuses them; and the junction plane
// that stands across the sheet where a bend meets a face beside it.
#pragma once

#include "base/tw_vectors.h"
#include "moniker/sm_id.h"

// True when the directions are parallel or opposite.
[[nodiscard]] bool TWSMAreDirectionsParallel(TWVector3 a, TWVector3 b);
// The connector plane of the part whose id is the id (or the other layer's id of the faces that
// carry it) and whose axis lies along the direction: the one located at the point, else one
// through the point (one located along its reference direction from the point wins, else the
// last). *plane is 0 when none; 0, 0x80004005 when the geometry cannot be read, or the other-layer
// id query's negative code.
[[nodiscard]] int TWSMFindConnectorPlane(int body, int *plane, TWSMID id, TWPoint3 point, TWVector3 direction);
// The same with the body and id of the face.
[[nodiscard]] int TWSMFindConnectorPlaneOfFace(int face, TWPoint3 point, TWVector3 direction, int *plane);
// The junction plane of the bend and the face beside it, when it exists; never makes one.
[[nodiscard]] int TWSMFindConnectorPlaneAtBend(int bend, int face, int *plane);
// The junction plane of the bend and the face beside it, made, attached to the part and given
// the bend's id when there is none at its place yet. 0 with the plane; a negative code.
[[nodiscard]] int TWSMGetOrPlaceConnectorPlaneAtBend(int bend, int face, int *plane);
// The first straight edge between the face and a neighbour that is not a layer face, square to
// the plane's axis and strictly between 1e-8 and 1e-5 from the plane: written out with its
// distance. 1 when the search ran (found or not), 0 when a kernel query failed.
[[nodiscard]] int TWSMFindEdgeNearConnectorPlane(int plane, int face, int *edge, double *distance);
// The middle of a face across the sheet: halfway between the mid points of its first two edges
// on layer faces. 0, or 0x80004005.
[[nodiscard]] int TWSMGetThicknessFaceMidPoint(int face, TWPoint3 *point);
// The first connector cylinder of the face's body with the face's id; 0 when none. 0, or
// 0x80004005 when the body or its geometry cannot be read.
[[nodiscard]] int TWSMFindConnectorCylinder(int face, int *cylinder);
// The first connector point with the face's id at the position; 0 when none. 0 or 0x80004005.
[[nodiscard]] int TWSMFindConnectorPoint(int face, TWPoint3 position, int *point);
// Takes out of the part and deletes every connector geometry with the bend's id or its other
// layer's. 0, or 0x80004005.
[[nodiscard]] int TWSMDeleteConnectorGeometryOfBend(int bend);
// Attaches the new geometry to the body and gives it the id. 0, or 0x80004005 (the geometry is
// deleted then).
[[nodiscard]] int TWSMAttachConnectorGeometry(int body, int geometry, TWSMID id);
