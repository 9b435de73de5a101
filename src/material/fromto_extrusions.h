// From-to extrusions whose references are faces of the target itself: the profile swept far
// through the target, and a face boolean restricted to the named target faces (closed profiles)
// or to the face sets chosen by edge samples (open profiles) decides where the material starts
// and ends.
#pragma once

#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// Each reads target, tool, plane, start, extension mode, operation, naming id, oid, feature
// type, compute version, treatments, face-track flags and the modified flag of the record. 0 when
// the target changed and the tool cell was cleared; else a status (3, 19, 51, 204, 206, 207, 215,
// 948, 3302, 0x80004005) or a kernel code, the tool left in its cell.
[[nodiscard]] int TWExtrudeClosedFaceToFace(const KrMBuildRecord &r, int fromFace, int toFace);
// status: the request's status cell (a failed reversal of the plane sheet lands there too).
[[nodiscard]] int TWExtrudeClosedPlaneToFace(const KrMBuildRecord &r, const KrMProfilePlane &plane,
                                             const TAG_LIST &toFaces, int *status);
[[nodiscard]] int TWExtrudeOpenFaceToFace(const KrMBuildRecord &r, int firstEnd, int secondEnd, int fromFace,
                                          int toFace);
// featureTypeCell null: the tool is cut by the plane with boolean version 1.
[[nodiscard]] int TWExtrudeOpenPlaneToFace(const KrMBuildRecord &r, int firstEnd, int secondEnd,
                                           const KrMProfilePlane &plane, int toFace, const int *featureTypeCell);
