// Contour-flange and hem functions that other folders call before this folder
// is built. Each one answers failure and does nothing else.
#pragma once

struct TWSMSyncData;

// The contour flanges and the hem; syncData is null unless built for
// history-free editing.
[[nodiscard]] int TWSMSecondaryContourFlange(int *body, int profile, int connectEdge, const double direction[3],
                                             TWSMSyncData *syncData);
[[nodiscard]] int TWSMChainedContourFlange(int *body, const int *chainEdges, int chainEdgeCount,
                                           const double direction[3], TWSMSyncData *syncData);
[[nodiscard]] int KrMCreateHemAPI(int *body, const int *edges, int edgeCount, TWSMSyncData *syncData);
// Copies the contour-flange attribute of the old face to the new one; the
// unfold does not test the answer.
[[nodiscard]] int TWSMCopyCFAttribute(int oldFace, int newFace);
// The tool bodies of mitred flange ends.
[[nodiscard]] int TWSMBuildMitreToolBodies(int sheet);
// The data for history-free editing of a new base contour flange.
[[nodiscard]] int TWSMBaseContourFlangeGRLDataModel(int body, const double *startPoint, TWSMSyncData *syncData,
                                                    int *messageId);
