/*
 * Measures sheet-metal bodies and takes them through unbend and rebend, checking that each step
 * keeps what it must. Run builds a row's part, compares it with the row's numbers, tries the flat
 * exports on copies, then unbends and rebends the part itself and compares it with its first
 * measure. UnbendOrRefuse does the shorter trip and accepts a refusal that leaves the body
 * unchanged. Both rest on Take, which reduces a body to plain numbers that outlive its tags, and
 * on ids read before the unbend, by which RebendByIds finds the faces again. Measures must
 * therefore be taken before the call that changes the body.
 */
#include "roundtrip_support.h"

#include <gtest/gtest.h>
#include <tinsmith/zb_platform.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "flat_svg.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sm_parts.h"

namespace roundtrip {

namespace {

// Volumes and flat areas to this part of their size; lengths, boxes and face centres to this part
// of the part's size.
constexpr double kRelative = 1e-9;

// CopyOf pairs a body's faces with its copy's by their place in this list, so the kernel's order
// has to pass through untouched.
std::vector<QZ_tag_t> FacesOf(QZ_tag_t body) { return kfix::Ask(QZ_BODY_ask_faces, body); }

double VolumeOf(QZ_tag_t body) { return kfix::Volume(body); }

// coord holds the low corner in 0 to 2 and the high corner in 3 to 5. A failed query is recorded
// as a test failure but does not stop the caller.
QZ_BOX_t BoxOf(QZ_tag_t topol) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(topol, &box), 0);
  return box;
}

// The box diagonal, by which length tolerances are scaled. A 100 x 60 x 1.5 tab gives about
// 116.63, so kRelative allows its lengths about 1.2e-7.
double SizeOf(const QZ_BOX_t &box) {
  return std::hypot(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]);
}

// Faces without an id sort first, then by id, centre and area. The comparison is exact, so
// rounding can swap two faces of one id between two measures; ExpectSame searches for partners
// instead of comparing index by index for that reason.
bool Less(const FaceRecord &a, const FaceRecord &b) {
  return std::tie(a.named, a.id.word0, a.id.word1, a.centre, a.area) <
         std::tie(b.named, b.id.word0, b.id.word1, b.centre, b.area);
}

std::string Name(const FaceRecord &f) {
  char text[160];
  std::snprintf(text, sizeof text, "%s%d/%d area %.9g at (%.9g, %.9g, %.9g)", f.named ? "id " : "no id ", f.id.word0,
                f.id.word1, f.area, f.centre[0], f.centre[1], f.centre[2]);
  return text;
}

// The unbent part's box extents, sorted along x, y, z as the row gives them.
std::array<double, 3> Extents(const QZ_BOX_t &box) {
  return {box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]};
}

// A flat that lost a face of the fold is no flat of the part, whatever a rebend makes of it: every
// sheet-metal id of the folded part names a face of the flat.
void ExpectEveryIdKept(const Measure &folded, const Measure &flat) {
  for (const FaceRecord &f : folded.faces) {
    if (!f.named) continue;
    // One flat face answers for all folded faces that share its id. The number of faces is a
    // separate check, made in Run.
    const bool kept = std::any_of(flat.faces.begin(), flat.faces.end(), [&](const FaceRecord &g) {
      return g.named && g.id.word0 == f.id.word0 && g.id.word1 == f.id.word1;
    });
    EXPECT_TRUE(kept) << "the flat has no face of id " << f.id.word0 << "/" << f.id.word1;
  }
}

void DeleteBody(QZ_tag_t body) {
  if (body) QZ_ENTITY_delete(1, &body);
}

}  // namespace

// Finds the copy's stationary face by its position among the faces, then checks the guess by id
// and box. A failed copy gives an empty Part; differing face counts, or a stationary face not in
// the list, leave stationary 0, which Run asserts against.
Part CopyOf(const Part &part) {
  Part copy;
  if (QZ_ENTITY_copy(part.body, &copy.body) != 0) return {};
  const std::vector<QZ_tag_t> faces = FacesOf(part.body), copied = FacesOf(copy.body);
  const auto at = std::find(faces.begin(), faces.end(), part.stationary);
  EXPECT_EQ(copied.size(), faces.size()) << "the copy's faces";
  if (copied.size() == faces.size() && at != faces.end()) copy.stationary = copied[at - faces.begin()];
  if (!copy.stationary) return copy;
  const ZB_SheetMetalId was = IdOf(part.stationary), now = IdOf(copy.stationary);
  EXPECT_TRUE(was.word0 == now.word0 && was.word1 == now.word1) << "the copy's stationary face's id";
  const QZ_BOX_t a = BoxOf(part.stationary), b = BoxOf(copy.stationary);
  // Compared without tolerance, since a copy carries the same geometry and not a recomputed one.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a.coord[k], b.coord[k]) << "the copy's stationary face's box " << k;
  return copy;
}

// Records volume, box and, for each face, id, area and centre. It holds no tags, so the result
// stays usable after the body is changed or deleted.
Measure Take(QZ_tag_t body) {
  Measure m;
  m.volume = VolumeOf(body);
  m.box = BoxOf(body);
  for (QZ_tag_t face : FacesOf(body)) {
    FaceRecord f;
    // A face without the attribute reads as id 0/0.
    f.named = ZB_api_FABAttrGetId(face, &f.id) == 0 && (f.id.word0 || f.id.word1);
    // Clears whatever the failed read may have left, so that unnamed faces have equal ids and can
    // be matched by place alone.
    if (!f.named) f.id = {};
    // Only the amount, which for a face is its area, and the centre are asked for; the outputs
    // switched off here are the ones passed as null.
    const QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_no_c, QZ_c_of_g_yes_c, QZ_inertia_no_c, QZ_periphery_no_c};
    QZ_VECTOR_t centre{};
    EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &face, 1.0, &options, &f.area, nullptr, &centre, nullptr, nullptr), 0);
    f.centre = {centre.coord[0], centre.coord[1], centre.coord[2]};
    m.faces.push_back(f);
  }
  std::sort(m.faces.begin(), m.faces.end(), Less);
  return m;
}

// Uses the one tolerance for face centres and box alike, and kRelative for the volume.
void ExpectSame(const Measure &was, const Measure &now, double tolerance, const std::string &what) {
  ExpectSame(was, now, tolerance, what, kRelative, tolerance);
}

// tolerance bounds how far a face's centre may move, volumeRelative is a part of the volume, and
// boxTolerance is an absolute length for each box coordinate.
void ExpectSame(const Measure &was, const Measure &now, double tolerance, const std::string &what,
                double volumeRelative, double boxTolerance) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(now.volume, was.volume, volumeRelative * was.volume) << "volume";
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(now.box.coord[k], was.box.coord[k], boxTolerance) << "box " << k;
  // A mismatch here leaves only this function, so the caller carries on with its own checks and
  // clean-up.
  ASSERT_EQ(now.faces.size(), was.faces.size()) << "faces";
  // Faces pair up by id, and within one id by place: each must be where it was, as large.
  const double size = SizeOf(was.box);
  // Each face of the new measure may be matched once. With equal counts, finding a partner for
  // each old face makes the pairing one to one, even where several faces share an id.
  std::vector<bool> used(now.faces.size(), false);
  for (const FaceRecord &f : was.faces) {
    bool found = false;
    for (size_t i = 0; i < now.faces.size() && !found; ++i) {
      const FaceRecord &g = now.faces[i];
      if (used[i] || g.named != f.named || g.id.word0 != f.id.word0 || g.id.word1 != f.id.word1) continue;
      // An area error grows with the square of the size: for a diagonal of 116.63 the allowance is
      // about 1.4e-5.
      if (std::fabs(g.area - f.area) > kRelative * size * size) continue;
      if (std::hypot(g.centre[0] - f.centre[0], g.centre[1] - f.centre[1], g.centre[2] - f.centre[2]) >
          tolerance)
        continue;
      used[i] = found = true;
    }
    EXPECT_TRUE(found) << "no face like " << Name(f);
  }
}

// The flat exports are held by an edge and a vertex, not a face. This takes the face's first
// straight edge that has a vertex, with that vertex; if there is none, both stay 0.
Reference ReferenceOn(QZ_tag_t face) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  Reference r;
  if (QZ_FACE_ask_edges(face, &n, &edges) == 0)
    for (int i = 0; i < n && !r.edge; ++i) {
      QZ_tag_t curve = 0, vertices[2] = {0, 0};
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t range{};
      QZ_logical_t sense = QZ_LOGICAL_true;
      if (QZ_EDGE_ask_geometry(edges[i], QZ_LOGICAL_false, &curve, &klass, ends, &range, &sense) == 0 &&
          klass == QZ_CLASS_line && QZ_EDGE_ask_vertices(edges[i], vertices) == 0 && vertices[0])
        r = {edges[i], vertices[0]};
    }
  QZ_MEMORY_free(edges);
  return r;
}

// Asks for the curves with make-flat on, which changes the body, so Run hands it a copy. On a
// refusal only the status is meaningful.
FlatCurves CurvesOf(QZ_tag_t body, QZ_tag_t stationary) {
  FlatCurves out;
  const Reference ref = ReferenceOn(stationary);
  int32_t detail = 0, transform = 0, *curves = nullptr, *kinds = nullptr, *codes = nullptr;
  double *intervals = nullptr;
  out.status = ZB_api_get_flat_pattern_curves(body, ref.edge, ref.vertex, 1, &detail, &curves, &intervals, &kinds,
                                              &codes, &out.count, &transform);
  if (out.status == 0) {
    const std::vector<flatsvg::Curve> flat = flatsvg::FromArrays(out.count, curves, intervals, kinds, codes);
    out.area = flatsvg::OutlineArea(flat);
    // The inner loops measured as outlines of their own.
    std::vector<flatsvg::Curve> inner;
    // OutlineArea measures outline curves, so the inner loops are copied and recoded as outlines
    // to be measured by the same function. Run subtracts holes from area to get the net material.
    for (const flatsvg::Curve &c : flat) {
      if (c.kind != flatsvg::kVisible || c.code != flatsvg::kInnerLoop) continue;
      inner.push_back(c);
      inner.back().code = flatsvg::kOutline;
    }
    out.holes = flatsvg::OutlineArea(inner);
    // Length and extents use the curves with their own codes, not the recoded copies, so the inner
    // loops do not enter through the recoding.
    for (const flatsvg::Curve &c : flat)
      if (flatsvg::IsOutline(c)) out.length += flatsvg::Length(c);
    const flatsvg::Box box = flatsvg::BoxOf(flat, flatsvg::IsOutline);
    out.extents = {box.x1 - box.x0, box.y1 - box.y0};
  }
  // The arrays are given back whatever the status was, and only after the measuring above has read
  // them.
  EXPECT_EQ(ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves),
                                                   reinterpret_cast<void **>(&intervals),
                                                   reinterpret_cast<void **>(&kinds), reinterpret_cast<void **>(&codes)),
            0);
  return out;
}

// With make-flat off the export may answer 0 or 900, but in both cases the body must be unchanged
// and no stray entity may remain. The status is returned so the caller can decide whether a
// refusal is acceptable.
int CurvesAloneLeaveThePart(QZ_tag_t body, QZ_tag_t stationary) {
  SCOPED_TRACE("flat-pattern curves without make-flat");
  const snap::Part before = snap::Take(body);
  // Marks the newest tag before the export runs, so that AliveSince can tell what the export made
  // from what was there already.
  const QZ_tag_t since = snap::HighestTag();
  const Reference ref = ReferenceOn(stationary);
  int32_t detail = 0, count = 0, transform = 0, *curves = nullptr, *kinds = nullptr, *codes = nullptr;
  double *intervals = nullptr;
  const int status = ZB_api_get_flat_pattern_curves(body, ref.edge, ref.vertex, 0, &detail, &curves, &intervals,
                                                    &kinds, &codes, &count, &transform);
  // Compared before anything is deleted below, so a difference can only come from the export.
  EXPECT_EQ(snap::Diff(before, snap::Take(body)), "") << "answer " << status;
  EXPECT_TRUE(status == 0 || status == 900) << status;
  if (status == 0) {
    EXPECT_GT(count, 0) << "curves";
  }
  // What the export hands the host is the host's to delete; nothing else it made may stay.
  std::vector<QZ_tag_t> handed(curves, curves + (curves ? count : 0));
  if (transform) handed.push_back(transform);
  for (QZ_tag_t t : handed) EXPECT_TRUE(kfix::Alive(t)) << "a curve handed over is gone: " << t;
  if (!handed.empty()) QZ_ENTITY_delete(static_cast<int>(handed.size()), handed.data());
  // Has to follow the deletion of the handed entities, otherwise those would be reported as left
  // behind.
  EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{}) << "left alive by the curves";
  EXPECT_EQ(ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves),
                                                   reinterpret_cast<void **>(&intervals),
                                                   reinterpret_cast<void **>(&kinds), reinterpret_cast<void **>(&codes)),
            0);
  return status;
}

// Takes ids because the faces are looked up afresh in the flat body. Answers -1, without calling
// the rebend, if no bend or no stationary face is found, which keeps that case apart from the
// rebend's own refusal, 900.
int RebendByIds(QZ_tag_t body, const std::vector<ZB_SheetMetalId> &bendIds, const ZB_SheetMetalId &stationaryId,
                double thickness, int version) {
  std::vector<int32_t> flatBends;
  for (const ZB_SheetMetalId &id : bendIds) {
    const QZ_tag_t face = FaceWithId(body, id);
    // Two layers or pieces of a bend may carry one id and so find the same face; it is passed
    // once. Ids A, A, B give two faces.
    if (face && std::find(flatBends.begin(), flatBends.end(), face) == flatBends.end()) flatBends.push_back(face);
  }
  const QZ_tag_t stationary = FaceWithId(body, stationaryId);
  EXPECT_FALSE(flatBends.empty()) << "no bend found again by its id";
  EXPECT_TRUE(stationary) << "no stationary face found again by its id";
  if (flatBends.empty() || !stationary) return -1;
  return ZB_api_rebend(flatBends.data(), static_cast<uint32_t>(flatBends.size()), stationary, thickness, body, version,
                       1, 0, 0);
}

// Measures the body first; a caller that already holds the folded measure can use the other form
// and save that work.
int UnbendOrRefuse(QZ_tag_t body, QZ_tag_t stationary, const std::vector<int32_t> &bends, double thickness,
                   int version, Measure *flatOut, double volumeRelative) {
  return UnbendOrRefuse(body, stationary, Take(body), bends, thickness, version, flatOut, volumeRelative);
}

// Returns 0 after a full round trip, else the answer of the step that refused. A refusal must be
// 900 and must leave the body as it was before that step: folded for the unbend, flat for the
// rebend.
int UnbendOrRefuse(QZ_tag_t body, QZ_tag_t stationary, const Measure &folded, const std::vector<int32_t> &bends,
                   double thickness, int version, Measure *flatOut, double volumeRelative, int *curvesAlone) {
  const double size = SizeOf(folded.box);
  std::vector<ZB_SheetMetalId> bendIds;
  for (int32_t b : bends) bendIds.push_back(IdOf(b));
  const ZB_SheetMetalId stationaryId = IdOf(stationary);
  // Whether it answers is the caller's to require.
  const int curves = CurvesAloneLeaveThePart(body, stationary);
  if (curvesAlone) *curvesAlone = curves;
  const int unbent =
      ZB_api_unbend(body, stationary, thickness, bends.data(), static_cast<uint32_t>(bends.size()), version, 1, 0, 0);
  if (unbent != 0) {
    EXPECT_EQ(unbent, 900);
    ExpectSame(folded, Take(body), kRelative * size, "after the refused unbend");
    return unbent;
  }
  const Measure flat = Take(body);
  ExpectEveryIdKept(folded, flat);
  // Filled before the rebend, so the caller has the flat's measure even when the rebend refuses. A
  // refused unbend leaves it untouched.
  if (flatOut) *flatOut = flat;
  const int rebent = RebendByIds(body, bendIds, stationaryId, thickness, version);
  if (rebent != 0) {
    EXPECT_EQ(rebent, 900);
    ExpectSame(flat, Take(body), kRelative * size, "after the refused rebend");
    return rebent;
  }
  // volumeRelative loosens only the volume here; areas, centres and box keep the strict limits.
  ExpectSame(folded, Take(body), kRelative * size, "after the round trip", volumeRelative, kRelative * size);
  return 0;
}

// Stricter than UnbendOrRefuse: a refusal is checked for leaving the part unchanged and then still
// fails the row. The exports come first, while the part is folded and can be copied.
void Run(const Row &row) {
  SCOPED_TRACE(row.name);
  const Part part = row.build();
  ASSERT_EQ(part.status, 0) << "build";
  ASSERT_TRUE(part.body && part.stationary) << "build";
  const double size = SizeOf(BoxOf(part.body));
  // A flatVolume of 0 means that the flat keeps the folded volume.
  const double flatVolume = row.flatVolume > 0 ? row.flatVolume : row.volume;
  // Without an area of its own the row gets volume over thickness: the open hem 100 x 60 x 1.5, R
  // 2, a 20 has 13295.9 / 1.5, about 8863.9. A negative outlineArea switches the area check off
  // below.
  const double flatArea = row.outlineArea != 0 ? row.outlineArea : flatVolume / row.thickness;

  // The folded part against the hand formula.
  const Measure folded = Take(part.body);
  EXPECT_NEAR(folded.volume, row.volume, kRelative * row.volume) << row.formula;
  const int curvesAlone = CurvesAloneLeaveThePart(part.body, part.stationary);
  EXPECT_EQ(curvesAlone, 0) << "flat-pattern curves without make-flat";

  if (row.flatExports) {
    // The flat-pattern curves and the flat solid, each of a copy of its own: both change their body.
    const Part forCurves = CopyOf(part);
    ASSERT_TRUE(forCurves.body && forCurves.stationary) << "copy";
    const FlatCurves curves = CurvesOf(forCurves.body, forCurves.stationary);
    // The curves' figures are plain numbers by now, so the copy can go before they are checked.
    DeleteBody(forCurves.body);
    EXPECT_EQ(curves.status, 0) << "flat-pattern curves";
    if (curves.status == 0) {
      if (flatArea > 0) {
        EXPECT_NEAR(curves.area - curves.holes, flatArea, kRelative * flatArea) << "outline area less inner loops";
      }
      if (row.outline > 0) {
        EXPECT_NEAR(curves.length, row.outline, kRelative * row.outline) << "outline length";
      }
      // The outline may lie turned in its plane, so both pairs are sorted: 88.6 x 100 matches 100
      // x 88.6.
      std::array<double, 2> want = {row.flat[0], row.flat[1]}, got = curves.extents;
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(got[k], want[k], kRelative * size) << "outline extent " << k;
    }
    const Part forSolid = CopyOf(part);
    ASSERT_TRUE(forSolid.body && forSolid.stationary) << "copy";
    const Reference ref = ReferenceOn(forSolid.stationary);
    const int solid = ZB_api_FlattenAsSolid(forSolid.body, ref.edge, ref.vertex, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0,
                                            0, 1, 0, 0);
    EXPECT_EQ(solid, 0) << "flat solid";
    if (solid == 0) {
      EXPECT_NEAR(VolumeOf(forSolid.body), flatVolume, kRelative * flatVolume) << "flat solid volume";
      std::array<double, 3> want = row.flat, got = Extents(BoxOf(forSolid.body));
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], kRelative * size + 2 * row.edgePrecision) << "flat solid extent " << k;
    }
    DeleteBody(forSolid.body);
  }

  // Unbend every bend about the stationary face.
  const std::vector<int32_t> bends = AllBends(part.body);
  ASSERT_FALSE(bends.empty()) << "no bends";
  std::vector<ZB_SheetMetalId> bendIds;
  for (int32_t b : bends) bendIds.push_back(IdOf(b));
  const ZB_SheetMetalId stationaryId = IdOf(part.stationary);
  // Read after the exports, so the difference taken at the end counts the unbend and the rebend
  // alone.
  const long takenBefore = row.taken ? row.taken() : 0;
  const int unbent = ZB_api_unbend(part.body, part.stationary, row.thickness, bends.data(),
                                   static_cast<uint32_t>(bends.size()), row.version, 1, 0, 0);
  if (unbent != 0) {
    // A refused unbend leaves the part as it was.
    EXPECT_EQ(unbent, 900);
    ExpectSame(folded, Take(part.body), kRelative * size, "after the refused unbend");
    // FAIL returns from Run, so the body has to be deleted before it.
    DeleteBody(part.body);
    FAIL() << "unbend answered " << unbent;
  }
  const Measure flat = Take(part.body);
  ExpectEveryIdKept(folded, flat);
  // A flatFaces of 0 asks for as many faces as the fold has; the closed loop hem gives 10, because
  // its fold has 11.
  EXPECT_EQ(flat.faces.size(), row.flatFaces > 0 ? static_cast<size_t>(row.flatFaces) : folded.faces.size())
      << "flat faces";
  EXPECT_NEAR(flat.volume, flatVolume, kRelative * flatVolume) << "flat volume";
  const std::array<double, 3> extents = Extents(flat.box);
  // Compared axis by axis without sorting, as the stationary face holds the part in place. The
  // term 2 * edgePrecision leaves room for one edgePrecision at each end.
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(extents[k], row.flat[k], kRelative * size + 2 * row.edgePrecision) << "flat extent " << k;

  // Rebend the bends, found again by their ids, about the stationary face.
  const int rebent = RebendByIds(part.body, bendIds, stationaryId, row.thickness, row.version);
  if (rebent != 0) {
    EXPECT_EQ(rebent, 900);
    ExpectSame(flat, Take(part.body), kRelative * size, "after the refused rebend");
    DeleteBody(part.body);
    FAIL() << "rebend answered " << rebent;
  }
  ExpectSame(folded, Take(part.body), kRelative * size, "after the round trip");
  if (row.taken) {
    EXPECT_GT(row.taken() - takenBefore, 0) << "the unbend and the rebend take the row's shortcut";
  }
  DeleteBody(part.body);
}

// Joins the points in order by straight edges, n points giving n - 1, and returns the wire body or
// 0 on failure. Neighbouring points must differ, since each direction is divided by the segment's
// length.
QZ_tag_t Polyline(const std::vector<std::array<double, 3>> &points, bool segmentIds) {
  std::vector<QZ_tag_t> lines;
  std::vector<QZ_INTERVAL_t> bounds;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const std::array<double, 3> &a = points[i], &b = points[i + 1];
    const double length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    QZ_LINE_sf_t sf{};
    for (int k = 0; k < 3; ++k) {
      sf.basis_set.location.coord[k] = a[k];
      sf.basis_set.axis.coord[k] = (b[k] - a[k]) / length;
    }
    QZ_tag_t line = 0;
    if (QZ_LINE_create(&sf, &line)) return 0;
    lines.push_back(line);
    // The axis is a unit vector, so the line's parameter is distance from the first point and the
    // segment spans 0 to length.
    bounds.push_back(QZ_INTERVAL_t{{0, length}});
  }
  QZ_tag_t wire = 0;
  if (QZ_CURVE_make_wire_body(static_cast<int>(lines.size()), lines.data(), bounds.data(), &wire)) return 0;
  if (segmentIds) {
    int n = 0, id = 1;
    QZ_tag_t *edges = nullptr;
    QZ_BODY_ask_edges(wire, &n, &edges);
    bool named = true;
    // Ids count up from 1 in the order the kernel lists the wire's edges. After the first failure
    // no more are set and the whole call answers 0.
    for (int i = 0; i < n; ++i) named = named && ZB_SetSegmentId(edges[i], id++, 0) == 0;
    QZ_MEMORY_free(edges);
    if (!named) return 0;
  }
  return wire;
}

QZ_tag_t PlaneFaceAt(QZ_tag_t body, int axis, double value) { return smparts::PlaneFace(body, axis, value); }

// Draws the rectangle in the plane z = 0 about its centre, then thickens that same body by t, so
// the tag returned is the sheet's own. Corners (-50, -30) and (50, 30) give a 100 x 60 tab about
// the origin. A failure answers 0.
QZ_tag_t Tab(double x0, double y0, double x1, double y1, double t) {
  const QZ_AXIS2_sf_t basis{{{(x0 + x1) / 2, (y0 + y1) / 2, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  if (QZ_BODY_create_sheet_rectangle(x1 - x0, y1 - y0, &basis, &sheet)) return 0;
  return ZB_api_create_tab(sheet, 0, 0, 1, t, 1) == 0 ? sheet : 0;
}

QZ_tag_t EdgeBetween(QZ_tag_t body, const std::array<double, 3> &a, const std::array<double, 3> &b) {
  return smparts::EdgeBetween(body, a.data(), b.data()).edge;
}

}  // namespace roundtrip
