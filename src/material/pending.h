// Add-and-remove-material functions whose owning work is not built yet: the draft and crown
// geometry and the profile-face sweep of open-profile protrusions. Each one answers failure
// (0x80004005) and does nothing else.
#pragma once

#include <vector>

#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// Draft and crown geometry of the side faces.
[[nodiscard]] int TWAddTreatmentDraft(int body, TAG_LIST *sideFaces, const KrMProfilePlane *plane, const KrMProfileStart *start,
                        bool reversed, const KrMTreatmentData *first, const KrMTreatmentData *second);
[[nodiscard]] int TWPreTreatment(int body, TAG_LIST *sideFaces, const KrMProfilePlane *plane, const KrMProfileStart *start,
                   bool reversed, double direction[3], TAG_LIST lists[5]);
[[nodiscard]] int TWFindListFaceAtPoint(int body, const TAG_LIST *faces, const double point[3], int *face, double *normal);
[[nodiscard]] int CreateCrown(TAG_LIST *edges, int body, TAG_LIST *sideFaces, const std::vector<double> &points,
                const KrMTreatmentData *crown, bool flip, const double direction[3]);

// The profile-face sweep of a finite open-profile protrusion.
[[nodiscard]] int KrMFindOpenProfileSideFaceSets(const KrMBuildRecord &record, TAG_LIST *faces);
[[nodiscard]] int KrMSweepOpenProfileSideFaces(const KrMBuildRecord &record, const TAG_LIST *faces);
