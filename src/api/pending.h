// Services the exports call whose owners (the core, the sheet-metal services, the moniker
// services and this folder's bend-geometry unit) have not built them yet. Each one answers
// failure and does nothing else; they leave this file as their owners land.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

int ZB_GetFeatureAlgorithmVersion(int entity, int *version);
int ZB_GetFeatureAlgorithmVersionFromFeatureId(int featureId, int *version);
int TWSMFindBendsFromCornerEdge(int cornerEdge, int bends[2]);
int KrMIsEdgeValidForBreakVersion2(int edge, int *answer);
int KrMGetEdgeSegmentId(int edge, int *segmentId);
// 1 when found, 0 otherwise.
int TWSMFindUnknownFacesAndEdges(int body, TAG_LIST *faces, TAG_LIST *edges);
int TWSMCreateBendFromTab(int body, int tabFace, int faceCount, const int *faces, double radius, double angle,
                          double nf, double thickness, int a, int b, int c);
int TWSMMarkBeadWireEnds(int wireBody, int startSegmentId, int endSegmentId);
// 1 on success, 0 on failure.
int TWSMGlobalRecognizeCommonBendRegions(int body);
int KrMRegisterPartAttributes();
int TWSMPlaceBendAttrsOnFacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces, double angle, double nf);
int TWSMPlaceFaceAttrsOnFacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces);
int TWSMComputeRefoldMatrixOfBend(int bend, double thickness, TWTmat *tmat);
int TWSMComputeAngleFromBend(int bendFace, double *angle);
int TWSMIsValidPlanarSMFace(int face, int flag);
int KrMSetAddedGeometry(int carrierFace, int sourceEntity, int inputFace, int storedGeometry, const double *interval,
                        int layer);
int KrMGetAddedGeometry(int face, int **sourceEntities, int **inputFaces, int **storedGeometries, double **intervals,
                        int **layers, int *count);
int TWSMRemoveClosedCornerAtBends(int cornerEdge, int *first, int *last);
int TWSMFindCloseCornerFaces(int cornerEdge, int *bend, int *face, int twoFaces[2], int twoBends[2],
                             TAG_LIST lists[2], int *out1, int *out2, int *out3);
int TWSMFindCornerEdgeFromFaces(TAG_LIST *faces, int *cornerEdge);
// The hot or construction edge's line as root point and direction with its interval.
int KrMCreateRAThroughEdge(int edge, double radius, double thickness, double nf, double angle, int a, int b, int c,
                           double d, double line[8]);
int KrMComputeConstructionEdgeGLine(int edge, double radius, double thickness, double nf, double angle, int a,
                                    int b, int c, double d, double line[8]);
