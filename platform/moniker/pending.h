// Moniker services that the library calls before they are built. Each one answers failure and
// does nothing else.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

int ZB_GetFeatureAlgorithmVersion(int entity, int *version);
int ZB_GetFeatureAlgorithmVersionFromFeatureId(int featureId, int *version);
int KrMIsEdgeValidForBreakVersion2(int edge, int *answer);
int KrMGetEdgeSegmentId(int edge, int *segmentId);
int KrMRegisterPartAttributes();
int KrMSetAddedGeometry(int carrierFace, int sourceEntity, int inputFace, int storedGeometry, const double *interval,
                        int layer);
int KrMGetAddedGeometry(int face, int **sourceEntities, int **inputFaces, int **storedGeometries, double **intervals,
                        int **layers, int *count);
// Writes a face's transformed added geometry back; 0 on success.
int KrMUpdateAddedGeometry(int face, int count, const int *oldGeometries, const int *newGeometries,
                           const double *intervals);
// The fold matrix of a sheet-metal face or bend (its RefoldMat); 0 or a negative status.
int TWSMGetSMFoldMat(int entity, TWTmat *fold);
// The entities related to a bend on its layer; 0 or a negative status.
int TWSMGetRelatedLayerEntities(int bend, TAG_LIST *entities);
