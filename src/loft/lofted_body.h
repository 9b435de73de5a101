// The lofted body: prepared sections lofted by the kernel (or swept along the first guide), with
// the feature's version gates on the kernel options, the kernel's failure statuses turned into
// the feature error codes the host shows, and the entities that show where a loft failed; and
// the body made from a column loft's sheets with its tracking record.
#pragma once

#include <qz/qz.h>
#include <qz/qz_sweep.h>

#include <vector>

#include "loft/loft_columns.h"
#include "loft/track_record.h"
#include "taglist/tag_list.h"

inline constexpr int KrMLoftSewFailed = 9999;

// The vertex-match sets of a loft: one per gap between consecutive sections (kernel memory).
struct KrMLoftVertexMatchSets {
  int count = 0;
  QZ_vertex_matches_t *sets = nullptr;
};
// Frees every set's pairs and the sets; count 0. A null record is fine.
void KrMFreeLoftVertexMatchSets(KrMLoftVertexMatchSets *sets);

// A guide of a sweep: the vertex of every section it passes through.
struct KrMSweepGuideRecord {
  const QZ_tag_t *vertices;
  int count;
  int token;  // 23260
  int reserved[4];
};
// An end condition of a sweep's profile.
struct KrMSweepProfileCondition {
  int token;  // 23301
  double magnitude;
};

// The loft options' update switch and second version token for a feature version.
void KrMLoftVersionTokens(unsigned version, int *update, int *versionToken);

// Lofts the sections (or sweeps them: feature types 21, 22 and 43, or useSweep 1) into a new body
// in results->body. 0; a kernel code; the kernel's failure status (with *errorCode set from it);
// or 3 for missing section vertex arrays or sweep options, or a sweep path or guide of more than
// one edge for sweep kind 21562 (error code 109).
[[nodiscard]] int TWCreateLoftedBody(unsigned version, int *errorCode, int n, const QZ_tag_t *sections,
                                     const QZ_tag_t *startVertices, const QZ_BODY_make_lofted_body_o_t *loftOptions,
                                     QZ_BODY_lofted_r_t *results, const char *useSweep, int featureType,
                                     const QZ_tag_t *const *sectionVertices, TAG_LIST *pathVertices,
                                     QZ_BODY_make_swept_body_2_o_t *sweepOptions, TAG_LIST *faults);

// The bodies sewn (within 1e-5) into one: 0 with it, 9999 when they give several, or the kernel's
// code.
[[nodiscard]] int KrMSewLoftBodies(const std::vector<int> &bodies, int preferredType, int *body);

// The column loft's sheets sewn into one simplified body, with the tracking record of its lofted
// faces (caps into the lists). 0, the kernel's code, or 9999 when the sheets do not sew into one
// body or the kernel gives no code for a failed step.
[[nodiscard]] int KrMGetLoftedBodyFromLoftResult(KrMLoftResult *result, const KrMLoftOriginTable *table1,
                                                 const KrMLoftOriginTable *table2, TAG_LIST *startCaps,
                                                 TAG_LIST *endCaps, KrMLoftSweepTrackRecord **track, int *body);
