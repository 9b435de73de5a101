// The round trip a host makes of a sheet-metal part, through the exports only: build it, measure
// it, ask its flat-pattern curves and its flat solid, unbend every bend, measure the flat, rebend
// and find the folded part again. One row per feature and size; each row's file builds its parts.
//
// A row:
//   roundtrip::Row{.name = "...",
//                  .build = [] { return MyPart(...); },  // the part, built once
//                  .thickness = 2,
//                  .volume = 60000 + 150 * (72 + 3 * kPi),
//                  .formula = "tab 200 x 150 x 2 + 150 (flange 36 x 2 + bend 3 pi)",
//                  .flat = {236 + 1.5 * kPi, 150, 2},     // the unbent part's box extents x, y, z
//                  .outline = 2 * (386 + 1.5 * kPi)}       // the flat outline's length
// and a test runs it: `roundtrip::Run(row);` (or a table of them in a loop). Run builds the part
// once; the curves and the flat solid, which change the body they are given, each take a copy.
#pragma once

#include <qz/qz.h>
#include <tinsmith/zb_api.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "part_ids.h"

namespace roundtrip {

constexpr double kPi = 3.141592653589793;

// A part as its builder leaves it: the body, the face the unbend holds where it is, and the first
// failing export's status (0 when all were built).
struct Part {
  QZ_tag_t body = 0, stationary = 0;
  int status = 0;
};

struct Row {
  std::string name;
  std::function<Part()> build;
  double thickness = 0;
  double volume = 0;              // the folded part's volume by hand
  const char *formula = "";       // how `volume` is worked out, printed with a failure
  std::array<double, 3> flat{};   // the unbent part's box extents along x, y and z
  double outline = 0;             // the flat outline's length by hand; 0: not measured
  double flatVolume = 0;          // the flat's volume when it is not the folded one (K other than 1/2)
  // The area the flat's outline encloses, when it is not the flat's volume over the thickness (a
  // formed feature stands out of the sheet and keeps its material); -1: not measured.
  double outlineArea = 0;
  // The flat's face count when it is not the folded part's: the flat keeps the faces of the fold,
  // a side face split by the unbend's cuts coming back as one (0: the folded part's count).
  int flatFaces = 0;
  // The precision the flat's edges keep where it is more than the part's 1e-9: the kernel's box
  // of a face grows by its edges' precision, so the flat's extents may be as much more on each side.
  double edgePrecision = 0;
  int version = 4;                // the compute version of the unbend and the rebend
  bool flatExports = true;        // also ask the flat-pattern curves and the flat solid
  // A count the unbend and the rebend together must raise: a library shortcut the part's round trip
  // takes (TWLibraryShortcutsTaken of it); none when not given.
  long (*taken)() = nullptr;
};

// What a round trip must give back: the volume, the box, the face count and, per face, its
// sheet-metal id (or none) with its area and centre.
struct FaceRecord {
  bool named = false;
  ZB_SheetMetalId id{};
  double area = 0;
  std::array<double, 3> centre{};
};
struct Measure {
  double volume = 0;
  QZ_BOX_t box{};
  std::vector<FaceRecord> faces;  // sorted by id, then centre
};
Measure Take(QZ_tag_t body);

// Expects `now` to be `was`: volume to 1e-9 relative, box to `tolerance`, the same faces with the
// same ids, each id's faces of the same areas and centres (to `tolerance`).
void ExpectSame(const Measure &was, const Measure &now, double tolerance, const std::string &what);
// The same with the volume to `volumeRelative` of it and the box to `boxTolerance`: for a part
// whose fold back fits a free-form face afresh.
void ExpectSame(const Measure &was, const Measure &now, double tolerance, const std::string &what,
                double volumeRelative, double boxTolerance);

// A copy of the part for an export that changes the body it is given, as a host keeps its folded
// part and flattens a copy: the copy's faces come in the part's order, and the stationary face is
// the one at its place, of the same id and box (no body when the copy failed).
Part CopyOf(const Part &part);

// The bend faces the part reports, their sheet-metal ids, a face found again by its id.
using partids::AllBends;
using partids::FaceWithId;
using partids::IdOf;

// The flat-pattern curves of the folded part (make-flat 1): outline area, length and 2-D box
// extents; status is the export's answer.
struct FlatCurves {
  int status = -1, count = 0;
  // area: what the outline encloses; holes: what the inner loops enclose (reliefs and cut-outs the
  // flat holds inside its outline), so the flat's own area is their difference.
  double area = 0, holes = 0, length = 0;
  std::array<double, 2> extents{};
};
FlatCurves CurvesOf(QZ_tag_t body, QZ_tag_t stationary);

// The flat-pattern curves of the part itself without make-flat, as a host asks to draw it: the
// part stays exactly as it was (volume, topology tags, every attribute) whatever the answer, and
// of what the export makes only the curves and the transform it hands over outlive it (deleted
// here). The answer, 0 or 900.
int CurvesAloneLeaveThePart(QZ_tag_t body, QZ_tag_t stationary);

// An edge of the face and a vertex of that edge: the frame the flat exports lay the flat on.
struct Reference {
  QZ_tag_t edge = 0, vertex = 0;
};
Reference ReferenceOn(QZ_tag_t face);

// ZB_api_rebend of the faces carrying the ids about the face carrying the stationary id; the
// export's answer (-1 when a face is not found).
int RebendByIds(QZ_tag_t body, const std::vector<ZB_SheetMetalId> &bendIds, const ZB_SheetMetalId &stationaryId,
                double thickness, int version);

// Unbends the bends about the stationary face and, when that succeeds (with a flat that keeps a
// face of every id of the folded part), rebends them: either the round trip gives the part back,
// or the export that cannot answers 900 with the part as it had it. The answer of the first
// export that refused, else 0; `flat`, when given, takes the flat the unbend made; the part given
// back keeps its volume to `volumeRelative`.
int UnbendOrRefuse(QZ_tag_t body, QZ_tag_t stationary, const std::vector<int32_t> &bends, double thickness,
                   int version, Measure *flat = nullptr, double volumeRelative = 1e-9);
// The same with the folded part's measure already taken (`folded`, of the body as it is now): a
// part costly to measure is measured once. `curvesAlone`, when given, takes the answer of the
// flat-pattern curves asked without make-flat first (CurvesAloneLeaveThePart).
int UnbendOrRefuse(QZ_tag_t body, QZ_tag_t stationary, const Measure &folded, const std::vector<int32_t> &bends,
                   double thickness, int version, Measure *flat = nullptr, double volumeRelative = 1e-9,
                   int *curvesAlone = nullptr);

// The whole round trip of the row, with gtest expectations; a failed stage ends the row.
void Run(const Row &row);

// Kernel helpers for builders: a wire of lines through the points, each edge carrying the host's
// segment ids 1, 2, ... when asked; a planar face of the body by its plane (the first found).
QZ_tag_t Polyline(const std::vector<std::array<double, 3>> &points, bool segmentIds);
QZ_tag_t PlaneFaceAt(QZ_tag_t body, int axis, double value);
// The tab a host makes: the rectangle x0..x1, y0..y1 on z = 0, thickened up by t.
QZ_tag_t Tab(double x0, double y0, double x1, double y1, double t);
// The body's edge with its ends at the points, 0 when none.
QZ_tag_t EdgeBetween(QZ_tag_t body, const std::array<double, 3> &a, const std::array<double, 3> &b);

}  // namespace roundtrip
