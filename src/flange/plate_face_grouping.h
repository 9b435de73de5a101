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
