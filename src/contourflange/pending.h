// Contour-flange and hem functions that other folders call before this folder
// is built. Each one answers failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

struct TWSMSyncData;

// The data for history-free editing of a new base contour flange.
[[nodiscard]] int TWSMBaseContourFlangeGRLDataModel(int body, const double *startPoint, TWSMSyncData *syncData,
                                                    int *messageId);

// Parts of the per-edge contour-flange builder that only chained flanges and curved connect
// edges reach.
//
// The bend of a flange on a curved connect edge.
[[nodiscard]] int TWSMBuildCurvedEdgeBend(int partBody, int workingEdge, int baseFace, const double b1[3],
                                          const double b2[3], double radius, double angle, double neutralFactor,
                                          double thickness, int featureType, unsigned computeVersion,
                                          int namingContext);
// Joins a flange that continues the base face along a curved connect edge.
[[nodiscard]] int TWSMJoinTangentFlangeOnCurvedEdge(int partBody, int connectEdge, int flangeBody, int chained);
// The relations data model of a new secondary or chained contour flange.
[[nodiscard]] int TWSMContourFlangeGenerateGRLDataModel(const TAG_LIST &baseFaces, const TAG_LIST &newLayerFaces,
                                                        int reliefType, double reliefWidth, double reliefDepth,
                                                        int dataModelCode, double cornerSize, TWSMSyncData *syncData);
// Trims the flange end at a relief vertex onto the relief face (unbent, faces replaced, rebent).
[[nodiscard]] int TWSMTrimFlangeEndToRelief(int *flangeBody, int partBody, int *flangeFace, int partFace,
                                            int reliefVertex, double thickness, int recomputeContext, int featureType,
                                            unsigned computeVersion);
