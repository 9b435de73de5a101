// Records of faces grown beyond their boundaries: one per face (its surface, boxes and the
// distance to grow each side) and one per edge (which side of the face it bounds), with the
// gathering of both from the model.
#pragma once

#include <limits>
#include <vector>

#include "taglist/tag_list.h"

// Status of the component's own failures (no curve, no fin, an unexpected side).
inline constexpr int kTWExtendFailure = 999;

// How far out of the face along the offset vector an edge's offset point lies.
inline constexpr double kTWExtendOffsetReach = 1.0;

// Sides of a face's parameter box an edge can bound, and the interior iso lines.
enum TWExtendSide : int {
  kTWExtendSideNone = -1,
  kTWExtendSideULow = 0,
  kTWExtendSideVLow = 1,
  kTWExtendSideUHigh = 2,
  kTWExtendSideVHigh = 3,
  kTWExtendSideIsoU = 4,  // an interior line of constant u
  kTWExtendSideIsoV = 5,  // an interior line of constant v
};

// Indices of TWExtendFaceData::distances.
enum : int { kTWExtendDistULow = 0, kTWExtendDistUHigh = 1, kTWExtendDistVLow = 2, kTWExtendDistVHigh = 3 };

struct TWExtendFaceData {
  int face = 0;
  double faceBox[4] = {0, 0, 0, 0};  // u low, v low, u high, v high
  int surface = 0;                   // the face's oriented surface
  double surfaceBox[4] = {0, 0, 0, 0};
  int surfaceClass = 0;
  int bsurf = 0;  // a non-analytic surface's B-surface; the extended one once grown
  double bsurfBox[4] = {0, 0, 0, 0};
  double extendedBox[4] = {0, 0, 0, 0};
  bool sense = true;  // the face's normal is its surface's
  TAG_LIST secondList;  // carried for the caller
  TAG_LIST edges;
  double distances[4] = {0, 0, 0, 0};  // u low, u high, v low, v high
  double further[12] = {};             // carried for the caller
};

struct TWExtendEdgeData {
  int edge = 0;
  int fin = 0;  // the edge's fin on the record's face
  int sideCode = kTWExtendSideNone;
  bool laminar = false;
  double isoParameter = 0;  // the constant u or v of an interior iso line
  int faceIndex = -1;
  double offsetPoint[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::max()};  // the midpoint moved by the offset vector
};

// The face records, each kept by value.
using TWExtendData = std::vector<TWExtendFaceData>;

// Fills the record of record->face: its edges, boxes, surface, sense and class, and for a surface
// other than the five analytic classes its B-surface over the face box. 0 or the kernel's code.
[[nodiscard]] int TWGetExtendFaceData(TWExtendFaceData *record, TAG_LIST *faceSet);
// Fills the edge record (edge and face index set): its fin on the face (the only one of a laminar
// edge), with offsetPoint the offset point, and its side code from the fin's parameter box
// against the record's B-surface box. 0, 999 for an edge without fins, or the kernel's code.
[[nodiscard]] int TWGetExtendEdgeData(const TWExtendData &data, TWExtendEdgeData *edge, bool offsetPoint);

void TWExtendFaceDataCopy(const TWExtendFaceData &from, TWExtendFaceData *to);
void TWExtendFaceDataAssign(TWExtendFaceData *to, const TWExtendFaceData &from);

// Three zero-filled kernel arrays of count entries: edges, curves (tags) and precisions. 0 or the
// kernel's code (nothing is left allocated then).
[[nodiscard]] int AllocateMemory(int count, int **edges, int **curves, double **precisions);
