/* Tinsmith platform services: the calls a host makes around the exports of zb_api.h.
 *
 * Naming. A profile whose edges a feature export sweeps into faces (a flange's profile, a
 * contour flange's wire) carries a segment id on each of its edges; the feature names the
 * faces it sweeps from those edges by them. Give each edge of the profile a segment id of its
 * own (1, 2, 3, ... is enough) and the owner id of the host's feature (0 when the host keeps
 * none) before the call. zb_api.h says which exports refuse an unnamed profile (900) and
 * which name the edges themselves.
 *
 * Sync data. A TWSMSyncData handed back by an export belongs to the host, which releases it
 * through ZBFreeSyncData (a TWSMSyncCornerData through ZBFreeSyncCornerData of zb_api.h).
 *
 * Status: 0 on success, 900 on failure, as the exports answer; a failing call changes nothing.
 * The header is valid C99 and C++.
 */
#ifndef TINSMITH_ZB_PLATFORM_H
#define TINSMITH_ZB_PLATFORM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The record of zb_api.h, declared here too so that either header may come first. */
struct TWSMSyncData;

/* Puts {segmentId, ownerId} on entity (an edge or a face), replacing what it carried.
 * segmentId: 1 or more (0 reads back as "none"); ownerId: 0 or more. 900 for a tag that is not a live edge or
 * face, or for an id out of range. */
int32_t ZB_SetSegmentId(int32_t entity, int32_t segmentId, int32_t ownerId);

/* *segmentId: the segment id entity (an edge or a face) carries, 0 when it carries none. 900
 * for a tag that is not a live edge or face. */
int32_t ZB_GetSegmentId(int32_t entity, int32_t *segmentId);

/* Records the algorithm version the host's feature ownerId was made at, which
 * ZB_api_getFeatureAlgorithmVersion answers for the entities of that feature. 900 for ownerId 0
 * or a negative version. */
int32_t ZB_SetFeatureAlgorithmVersion(int32_t ownerId, int32_t version);

/* Releases the host's record (syncData: the address of its pointer) and clears the pointer; a
 * null address or a null record does nothing. */
void ZBFreeSyncData(struct TWSMSyncData **syncData);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TINSMITH_ZB_PLATFORM_H */
