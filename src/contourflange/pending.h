// Contour-flange and hem functions that other folders call before this folder is built. Each
// one answers failure and does nothing else.
#pragma once

struct TWSMSyncData;

// The contour flanges and the hem; syncData is null unless built for history-free editing.
[[nodiscard]] int TWSMBaseContourFlange(int profile, double thickness, const double direction[3], TWSMSyncData *syncData);
[[nodiscard]] int TWSMSecondaryContourFlange(int *body, int profile, int connectEdge, const double direction[3],
                               TWSMSyncData *syncData);
[[nodiscard]] int TWSMChainedContourFlange(int *body, const int *chainEdges, int chainEdgeCount, const double direction[3],
                             TWSMSyncData *syncData);
[[nodiscard]] int KrMCreateHemAPI(int *body, const int *edges, int edgeCount, TWSMSyncData *syncData);
[[nodiscard]] int TWSMGetValidContourFlangeConnectEdge(int body, int profile, const double direction[3], int reverse,
                                         int *connectEdge);
[[nodiscard]] int TWSMAttributeProfileStartEndVertices(int profile);
// Copies the contour-flange attribute of the old face to the new one; the unfold does not test
// the answer.
[[nodiscard]] int TWSMCopyCFAttribute(int oldFace, int newFace);
