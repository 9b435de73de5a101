// The part round a hem: reliefs at the open ends of the hem chain where the hem meets a bend, a
// neighbouring face or an inside corner; the side faces of the hemmed edges set back by the
// fold's setback; and the end faces of a single-edge hem turned by the end value.
#pragma once

#include "taglist/tag_list.h"

// Side-face naming codes: the face at the chain start, any other.
inline constexpr int kTWSMHemStartSideFace = 110;
inline constexpr int kTWSMHemOtherSideFace = 111;

struct TWSMHemEndReliefRequest {
  int endEdge;
  int *endVertex;  // in; out: the edge's end that runs on along the chain after a cut
  int reliefType;
  double reliefWidth;
  double reliefDepth;
  double setback;
  int namingContext;
  int startFlag;  // 1 at the chain start, 0 at its end
  int featureType;
  unsigned computeVersion;
  TAG_LIST *reliefBodies;  // history-free: receives the tool bodies, nothing is cut
};

// Cuts the relief at one open end of the chain when the end runs into a bend, a neighbouring
// face or an inside corner; a free straight end gets none. 0; 0x80004005 when a mold edge at the
// end is not square to the chain (|t . d| > 0.1) or a query or the cut fails; the relief
// builders' negative statuses.
[[nodiscard]] int TWSMCutHemChainEndRelief(const TWSMHemEndReliefRequest &request);

// Whether every mold edge at the vertex is square to the end edge there (|t . d| at most 0.1, t
// and d the two edges' directions leaving the vertex): 0, else 0x80004005 (also when a direction
// cannot be read).
[[nodiscard]] int TWSMCheckHemEndMoldEdges(int endEdge, int vertex);

// Moves the side faces back by the setback, all at once, and names each 110 when it holds the
// chain start vertex, else 111. A start or end vertex the move removed is replaced by the start
// edge's first or the end edge's second vertex. 0, or 0x80004005.
[[nodiscard]] int TWSMOffsetHemSideFaces(const TAG_LIST &sideFaces, double setback, int startEdge, int endEdge,
                                         int *startVertex, int *endVertex, int namingContext);

// Turns the end faces of a single-edge hem by the end value about axes through the end vertices:
// the piece of each end face beside the hem's flat face, split off by a line imprinted along the
// face's normal (the sync variant turns the whole end face). 0, or 0x80004005.
[[nodiscard]] int TWSMTrimHemEnds(int body, int layerFace, int hemEdge, double endValue);
[[nodiscard]] int TWSMTrimHemEndsSync(int body, int layerFace, int hemEdge, double endValue);
