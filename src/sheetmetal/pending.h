// Sheet-metal services that other folders call before they are built. Each one answers failure
// and does nothing else.
#pragma once

#include "taglist/tag_list.h"

int TWSMFindBendsFromCornerEdge(int cornerEdge, int bends[2]);
int TWSMCreateBendFromTab(int body, int tabFace, int faceCount, const int *faces, double radius, double angle,
                          double nf, double thickness, int a, int b, int c);
// 1 on success, 0 on failure.
int TWSMGlobalRecognizeCommonBendRegions(int body);
int TWSMIsValidPlanarSMFace(int face, int flag);
int TWSMRemoveClosedCornerAtBends(int cornerEdge, int *first, int *last);
int TWSMFindCloseCornerFaces(int cornerEdge, int *bend, int *face, int twoFaces[2], int twoBends[2],
                             TAG_LIST lists[2], int *out1, int *out2, int *out3);
int TWSMFindCornerEdgeFromFaces(TAG_LIST *faces, int *cornerEdge);
// The hot or construction edge's line as root point and direction with its interval.
int KrMCreateRAThroughEdge(int edge, double radius, double thickness, double nf, double angle, int a, int b, int c,
                           double d, double line[8]);
int KrMComputeConstructionEdgeGLine(int edge, double radius, double thickness, double nf, double angle, int a,
                                    int b, int c, double d, double line[8]);
