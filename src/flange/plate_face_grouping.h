// The thin side walls around a new bend for history-free editing: the thickness faces beside
// the bend and the faces of its reliefs, filed as face groups in the feature's sync data and as
// relief records in the bend's plate triple.
#pragma once

#include "math/tw_math.h"
#include "moniker/sync_data.h"

struct TWSMPlateFaceGroupRequest {
  int bendFace;
  int neighbourFace;
  double thickness;
  int extendRelief;
  int reliefType;
  double reliefWidth;
  double reliefDepth;
  int extentCode;
  TWPoint3 P1;  // the bend line's ends on the base side
  unsigned char inside1;  // 1: the flange's first end lies strictly inside the edge
  TWPoint3 P2;
  unsigned char inside2;
};

// Files the wall groups of the bend face; faces is the caller's set of minimum-width walls. The
// sync record may be null. Always 0: walls consumed by earlier cuts are skipped.
int TWSMGroupPlateFaces(const TWSMPlateFaceGroupRequest &request, TWSMFaceSet *faces, TWSMGRLPlateTriple *triple,
                        TWSMSyncData *sync);

// A thickness face of the minimum width 2e-6 (its area is 2e-6 times the thickness).
[[nodiscard]] bool TWSMIsMinimumWidthFace(int face, double thickness);
// A thickness face without a persistent name whose edges are all straight.
[[nodiscard]] bool TWSMIsNewLinearThicknessFace(int face);
// 1 when an end of the edge lies within 1e-8 of Q, else 2 when one lies within 1e-8 of P, else 0.
[[nodiscard]] int TWSMEdgeTouchesWhichPoint(TWPoint3 P, TWPoint3 Q, int edge);

// What the relief recognition of a plate needs besides its two faces: the sheet's thickness and
// the flange's extend flag and extent code (as TWSMPlateFaceGroupRequest takes them), and where
// the groups go.
struct TWSMReliefRecognitionParams {
  double thickness;
  int extendRelief;
  int extentCode;
  TWSMFaceSet *faces;          // the caller's set of minimum-width walls; may be null
  TWSMGRLPlateTriple *triple;  // receives the relief records; may be null
  TWSMSyncData *sync;          // receives the wall groups; may be null
};

// The plate-face groups of a face beside a bend, with the bend's reliefs read from the model
// instead of given: kind, width and depth of the relief found at an end of their common edge, and
// the ends a relief was found at as the ends that lie inside the edge. 0; 0x80070057 for no
// parameters; 0x80004005 when the adjacent face is no bend face or shares no edge with the face;
// the recognition's failure status.
[[nodiscard]] int TWSMFlangeRecognizeBendAndCornerReliefs(int face, int adjacentFace,
                                                          const TWSMReliefRecognitionParams *params);
