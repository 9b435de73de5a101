// Start and end treatments of an extrusion's side faces: the dispatch to draft or crown, the
// crown path down to the crown of each chain of profile edges, and the callback through which the
// from-to tool builder treats its tool.
#pragma once

#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// 0 when nothing was to be done or the treatment succeeded, 3302 when it failed.
[[nodiscard]] int TWAddTreatment(int body, TAG_LIST *sideFaces, const KrMProfilePlane *plane, int side,
                   const KrMTreatmentData *startTreatment, const KrMTreatmentData *endTreatment,
                   const KrMProfileStart *start);
// The crown path; the first block is side 1's. 0 or the first failing code.
[[nodiscard]] int TWAddTreatmentCrown(int body, TAG_LIST *sideFaces, const KrMProfilePlane *plane, const KrMProfileStart *start,
                        bool reversed, const KrMTreatmentData *first, const KrMTreatmentData *second);
// One chain of connected edges taken off `remaining`, with the candidate face at each edge's mid
// point and those points; 0, a kernel code, or 9999 when an edge has no candidate face.
[[nodiscard]] int GetConnectedEdgesAndItsSideFaces(TAG_LIST *chain, TAG_LIST *remaining, int body, const TAG_LIST *candidates,
                                     TAG_LIST *sideFaces, std::vector<double> *midPoints);

struct KrMTreatmentContext {
  KrMProfilePlane plane;
  KrMProfileStart start;
  int side;
  KrMTreatmentData startTreatment;
  KrMTreatmentData endTreatment;
};
[[nodiscard]] int TWAddTreatmentCallback(const KrMTreatmentContext *context, int tool, int faceCount, const int *faces);
