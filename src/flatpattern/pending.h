// Flat-pattern functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

int TWSMFlattenAsSolid(int body, int face, int value, TAG_LIST *faces);
// 1 with the body's bends in the list, 0 on failure.
int TWSMGetAllBends(int body, TAG_LIST *bends);
int TWSMPlaceSMBendAttrsOnBothLayers(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces, double angle, double nf);
int TWSMMaintainHoleForFlatPattern(int body, int value);
int TWSMDeleteMultipleFABAttrib(int body);
int TWSMAddGeometryToUnfold(int body, double value, const int *entities, const int *faces, int count);
int TWSMGetAddedUnfoldedGeometry(int body, double value, int **curves, double **intervals, int **faces,
                                 int **inputFaces, int *count);
int TWSMDeleteAddedUnfoldedGeometry(int body);
int TWSMGetFlatPatternCurves(int body, int referenceEdge, int referenceVertex, int option, int *detailCode,
                             int **curves, double **intervals, int **kinds, int **codes, int *count, int *transform);
int TWSMGetGraphicBendDataFromFace(int face, int useOtherLayer, int *fromOtherLayer, int *count, int **pointCounts,
                                   double **points);
