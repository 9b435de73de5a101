// Pieces the from-to drivers and builders share: the boolean function of a request, the option
// sets of their body and face booleans, the planar sheet of a reference plane, the move of a
// profile along a vector and the treatment hand-off of the tool builder.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "material/protrusion_records.h"
#include "material/treatments.h"
#include "taglist/tag_list.h"

inline int KrMFromToFunction(int add) { return add ? QZ_boolean_unite_c : QZ_boolean_subtract_c; }

// Body-boolean options of the from-to code: version 14, the function, no fence, face check, 1e-5.
QZ_BODY_boolean_o_t KrMFromToBooleanOptions(int function);
// The cut of a tool by a sheet that keeps the tool's part on the sheet's normal side.
QZ_BODY_boolean_o_t KrMFromToFrontCutOptions();
// Face-boolean options (version 16) with the function, the selection and matched regions.
QZ_FACE_boolean_o_t KrMFromToFaceBooleanOptions(int function, const QZ_boolean_select_region_t *select,
                                                const QZ_boolean_matched_region_t *matched);

// A square sheet on the plane covering the box twice over (an x axis is made when the plane has
// none at right angles to its normal).
[[nodiscard]] int KrMPlaneSheetCoveringBox(const KrMProfilePlane &plane, const double box[6], int *sheet);
// Translates the body by the vector.
[[nodiscard]] int KrMMoveBody(int body, const double vector[3]);
// The faces of a body; empty with *status set on failure.
std::vector<int> KrMFacesOf(int body, int *status);
// Whether the target is a sheet-metal part (false when the query fails).
bool KrMIsSheetMetalTarget(int target);
// The first face of a list as a tag, 0 for none.
int KrMFirstOf(const TAG_LIST *faces);
// The context of the treatment callback of the tool builder, and the callback itself.
KrMTreatmentContext KrMFromToTreatmentContext(const KrMBuildRecord &r);
int KrMFromToTreatmentCallback(void *context, int tool, int count, const int *faces);
// Names the face the top or the bottom cap of the feature; 0x80004005 (with a printed line) when
// the naming fails.
[[nodiscard]] int KrMFromToNameCap(bool top, const KrMBuildRecord &r, int face);
// Deletes the body in the cell when it is alive and clears the cell.
void KrMDeleteCell(int *cell);
