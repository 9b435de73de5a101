// Face and bend attributes placed on the new faces of a feature so that the two layers and the
// bends are linked: twin layer faces name each other, the two faces of a bend carry their
// radii, angle, neutral factor and inner/outer marks.
#pragma once

#include "math/tw_math.h"
#include "sheetmetal/face_record.h"

// A new face attribute of the layer on the face and a record of it in *out (released by the
// caller with delete); 0, 0x80070057 for a null face, 0x80004005 (*out null).
[[nodiscard]] int TWSMCreateLayerFaceRecord(int face, int layer, TWSMFaceRecord **out);
// Face attributes of layer 1 on A and layer 2 on B naming each other; 0, 0x80070057 or
// 0x80004005.
[[nodiscard]] int TWSMPairLayerFaces(int faceA, int faceB);
// The name the history-free features use for that pairing.
[[nodiscard]] inline int TWSMPlaceSMFaceAttrsOnFaceFeature(int faceA, int faceB) { return TWSMPairLayerFaces(faceA, faceB); }
// The same, with both Tmats set to the transform.
[[nodiscard]] int TWSMPairLayerFacesWithTmat(int faceA, int faceB, TWTmat *tmat);
// Pairs the single face marked 10002 (layer 1) with the single face marked 10003; 0 and no
// change when either already has an attribute; 0x80004005 unless each marker is on exactly
// one face.
[[nodiscard]] int TWSMPairTabCapFaces(int body);
// Bend attributes on the bend face (outer, Props 0x4) and on the inner-side entity (inner,
// Props 0x2, with 0x10 when it is an edge), naming each other. Without an inner entity the
// inner side is the edge shared by the flat faces (or by their twins). 0 or a failure status.
[[nodiscard]] int TWSMPlaceSMBendAttributesOnBendPair(int faceA, int faceB, int bendFace, int innerEntity, double nf,
                                        TWTmat *tmat, double angle, int layer, int opposite);
// Bend attributes on two bend faces; inner and outer from their radii (or curvatures).
// Non-zero on success.
[[nodiscard]] int TWSMPlaceSMBendAttributesOnBendFacePair(int bendA, int bendB, double nf, double thickness, TWTmat *tmat);
// Inner and outer bits from the principal curvatures, with the kind bits; 1 or 0.
[[nodiscard]] int TWSMSetBendPairPropsByCurvature(int faceA, int faceB, int attributeA, int attributeB, double thickness,
                                    int bendKind);
// The nearest point of the surface to the point, and its parameters; 0 or 0x80004005.
[[nodiscard]] int TWSMProjectPointOnSurface(int surface, const double point[3], double uv[2], double out[3]);
// Attributes on each pair of the arrays (layer faces paired, bend faces paired or copied);
// 1 on success, 0 on failure.
[[nodiscard]] int TWSMPlaceSMAttributesOnFacePairs(int unused, int count, const int *facesA, const int *facesB, int firstLayer,
                                     double nf, double thickness, TWTmat *tmat);
// On the reference face of the body (marked 10004, else the single face marked 10005), the
// direction across the first edge it shares with the bend face, in the reference face's plane.
// 1 on success; 0 when nothing was written (null face, no reference face, no common edge, no
// normal, an unreadable fin or curve).
[[nodiscard]] int TWSMGetDirectionAcrossBendEdge(int bendFace, TWVector3 *out);
