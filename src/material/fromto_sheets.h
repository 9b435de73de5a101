// The references of a from-to extent made into cutting sheets: a face or a construction body
// becomes a sheet body of its own (named for the host where the feature's version asks), holes
// of such sheets are filled by version, the sheets are offset by the references' offsets, and
// the faces of sheets made from reference planes are tagged as from or to faces.
#pragma once

#include "featurecore/whole_body_operations.h"
#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// Moniker-table values on the faces of sheets made from the from and the to plane.
inline constexpr int KrMFromPlaneFaceValue = 0x7FFFFFFE;
inline constexpr int KrMToPlaneFaceValue = 0x7FFFFFFD;

// The faces of the entity's body when that body is a sheet or the entity is a body, else the
// entity (a face), each given the moniker-table attribute {face, value}; value 0 writes nothing.
// 0 or the kernel's code of the failing step.
[[nodiscard]] int AttributeFromToFaces(int value, int entity);

// A new sheet body of the reference (a face or a body) in *sheet; a kernel code, or 999 when the
// naming refuses, with *sheet 0. sameBody: the from and the to reference lie on one body.
[[nodiscard]] int KrMMakeFromToSheet(int reference, int *sheet, int namingId, int oid, int featureType,
                                     unsigned computeVersion, int target, bool sameBody);
// Names the sheet's faces after the target's feature; 0, 999 or a kernel code.
[[nodiscard]] int KrMNameFromToSheetFaces(int namingId, int oid, int target, int sheet);

// Fills the holes of the sheet whose edges are all free, and re-unites the pieces, for the
// versions that do; 0 or a kernel code.
[[nodiscard]] int DeleteInnerBoundariesOfFromToSheets(int featureType, unsigned computeVersion, int sheet);

// Offsets both sheets by their references' offsets (null or within 1e-8: none); 0, the kernel's
// code, or an offset status other than 21450 and 21451.
[[nodiscard]] int KrMOffsetFromToSheets(const KrMExtentOffset *fromOffset, const KrMExtentOffset *toOffset,
                                        int *fromSheet, int *toSheet);

// One sheet of the faces (each made a sheet, its holes filled when asked, and united into the
// first); 0 or a kernel code, the first problem of a failed unite, with *sheet 0.
[[nodiscard]] int KrMUnitedFaceSheet(int featureType, unsigned computeVersion, const TAG_LIST &faces, bool fillHoles,
                                     int *sheet);
