#include "closecorner/corner_control.h"

#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/part_outcome.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_bind_data.h"
#include "closecorner/corner_tolerances.h"
#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/face_reach.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/union_volume.h"
#include "moniker/fab_accessors.h"
#include "moniker/name_pairs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/bend_cut.h"
#include "unfold/bend_line_slicers.h"

using namespace twcc;

namespace {

constexpr double kTouchingBendPieces = 0.0016;

bool Alive(int entity) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  return entity && QZ_ENTITY_is(entity, &alive) == 0 && alive == QZ_LOGICAL_true;
}

// The first face of `faces` (carrying neither a bend nor a face attribute) that lies against a
// face of `others`, opposed and touching; 0 with none.
bool FindTouchingPair(const TAG_LIST &faces, const TAG_LIST &others, int *face, int *other) {
  std::vector<TWFaceReachSketch> sketches(static_cast<std::size_t>(others.count()));
  for (int i = 0; i < faces.count(); ++i) {
    const int f = faces[i];
    if (!Alive(f) || !IsNonSMFace(f)) continue;
    TWFaceReachSketch own;
    for (int k = 0; k < others.count(); ++k) {
      const int g = others[k];
      if (!Alive(g) || !TWSMArePlanarFacesOpposed(f, g)) continue;
      if (!own.face) own = TWSketchFaceForReach(f);
      TWFaceReachSketch &theirs = sketches[static_cast<std::size_t>(k)];
      if (!theirs.face) theirs = TWSketchFaceForReach(g);
      if (TWFacesWithinReach(own, theirs, tw::kLinearTolerance)) {
        *face = f;
        *other = g;
        return true;
      }
    }
  }
  return false;
}

// A face boolean that unites the bodies of the two touching faces; true with one result body.
bool UniteAtFaces(int targetFace, int toolFace) {
  QZ_FACE_boolean_o_t options{};
  options.o_t_version = 16;
  options.function = QZ_boolean_unite_c;
  options.fence = QZ_boolean_fence_none_c;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const QZ_tag_t target = targetFace, tool = toolFace;
  return TW_QZ_FACE_boolean_2(1, &target, 1, &tool, &options, nullptr, results.Out()) == 0 &&
         results->result != TW_BOOLEAN_FAILED && results->n_bodies == 1;
}

// Unites the tool body into the target body: the older body boolean, or in history-free mode the
// newer one with default options.
bool UniteBodies(int tool, int target, int syncMode, int booleanVersion) {
  if (!syncMode) {
    bool hasResult = false;
    return TW_BODY_boolean(&tool, &target, QZ_boolean_unite_c, nullptr, booleanVersion, &hasResult) == 0;
  }
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const QZ_tag_t t = tool;
  return TW_QZ_BODY_boolean_2(target, 1, &t, &options, nullptr, results.Out()) == 0 &&
         results->result != TW_BOOLEAN_FAILED;
}

TAG_LIST FacesOf(int body) { return Related(body, TWFaceClass); }

// What the kernel answers a union asked of it glued only.
enum class GluedOnly { Kept, Refused, NotGlue, Split };

// The glue asked of the kernel alone (a library shortcut): a union it keeps is the glue, its volume
// checked against the solids' sum, so the library measures nothing; one it refuses changes nothing
// and the measured way follows. NotGlue is the refusal that says the solids are not just glued:
// asked again with matched regions they come out united as without them, or not at all. Split: the
// glue left more than one body (for the caller's mark to take back).
GluedOnly UnitedGluedOnly(int target, const std::vector<QZ_tag_t> &tools, QZ_BODY_boolean_o_t options,
                          QZ_boolean_matched_region_t matched) {
  if (!TWLibraryShortcutsOn()) return GluedOnly::Refused;
  matched.match_style = QZ_boolean_match_style_glued_only_c;
  options.matched_region = &matched;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  if (TW_QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, nullptr, results.Out()))
    return GluedOnly::Refused;
  if (results->result == TW_BOOLEAN_FAILED)
    return std::find(results->problems, results->problems + results->n_problems,
                     QZ_boolean_problem_glue_not_kept_c) != results->problems + results->n_problems
               ? GluedOnly::NotGlue
               : GluedOnly::Refused;
  if (results->n_bodies != 1) return GluedOnly::Split;
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::CornerGlueCheckedByTheKernel);
  return GluedOnly::Kept;
}

// The union of the base and both sides in the modeller's glued mode, which joins the bodies only
// where their faces coincide and does not intersect them anywhere else (a library shortcut). The
// three are pieces of one solid split at the bend lines, closed at the corner by stopping short of
// each other or abutting, so they share no volume and the glue is their union; the volumes adding
// up confirm it, and otherwise the glued result is taken back (false). With `plainWhenNotGlue`
// the kernel's answer that the solids are not just glued ends it at once (a library shortcut): the
// measured way would only build the union without the glue, which the caller's plain union does
// unmeasured.
bool UniteGluedAtTouchingFaces(int target, const std::vector<QZ_tag_t> &tools, QZ_BODY_boolean_o_t options,
                               const std::vector<QZ_boolean_match_region_t> &touching, bool plainWhenNotGlue) {
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(target);
  if (!mark.Valid()) return false;
  QZ_boolean_matched_region_t matched{};
  TWInitBooleanMatchOptions(&matched);
  matched.n_match_regions = static_cast<int>(touching.size());
  matched.match_regions = touching.data();
  const GluedOnly gluedOnly = UnitedGluedOnly(target, tools, options, matched);
  if (gluedOnly == GluedOnly::NotGlue && plainWhenNotGlue) {
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::PlainUnionWhereNotGlue);
    return false;
  }
  bool glued = gluedOnly == GluedOnly::Kept;
  if (gluedOnly == GluedOnly::Refused || gluedOnly == GluedOnly::NotGlue) {
    std::vector<QZ_tag_t> all{target};
    all.insert(all.end(), tools.begin(), tools.end());
    // Measured after a refused glue: it changed nothing.
    const CTWUnionVolume volume(all);
    if (!volume.Measured()) return false;
    options.matched_region = &matched;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    glued = TW_QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, nullptr,
                                 results.Out()) == 0 &&
            results->result != TW_BOOLEAN_FAILED && results->n_bodies == 1 &&
            volume.Kept(target, kTWCornerVolumesAddUp);
  }
  if (!glued || mark.Commit() != QZ_ERROR_no_errors) return false;  // the mark takes the glued result back
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::SidesGluedAtTouchingFaces);
  return true;
}

// The touching pair of `faces` and `others` (as FindTouchingPair) added to the glue's regions;
// false with none.
bool AddTouchingRegion(const TAG_LIST &faces, const TAG_LIST &others, std::vector<QZ_boolean_match_region_t> *touching) {
  int f = 0, g = 0;
  if (!FindTouchingPair(faces, others, &f, &g)) return false;
  touching->push_back({.o_t_version = 1, .regions = {f, g}, .match_type = QZ_boolean_match_overlap_c, .tolerance = 0});
  return true;
}

// Both sides united with the base in one boolean, where each would be united with it alone at
// touching faces (a library shortcut): the same union of the same bodies, with the same options,
// the base's faces met once rather than twice. The part body stays the target. 1 when united, 0
// when the one-by-one way must decide (nothing changed), TW_E_FAIL when the union went astray.
int UniteBothSidesAtOnce(int base, std::array<int, 2> sides, std::array<const TAG_LIST *, 2> bendFaces, int part) {
  if (!TWLibraryShortcutsOn() || sides[0] == base || sides[1] == base || sides[0] == sides[1]) return 0;
  const TAG_LIST baseFaces = FacesOf(base);
  std::vector<QZ_boolean_match_region_t> touching;
  for (const TAG_LIST *faces : bendFaces)
    if (!AddTouchingRegion(baseFaces, *faces, &touching)) return 0;
  const int target = part == sides[0] || part == sides[1] ? part : base;
  std::vector<QZ_tag_t> tools;
  for (int body : {base, sides[0], sides[1]})
    if (body != target) tools.push_back(body);
  // What UniteAtFaces asks of the body boolean: no merge, no reach.
  const QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_unite_c, false, false, 0.0);
  if (UniteGluedAtTouchingFaces(target, tools, options, touching, true)) {
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::SidesUnitedOnce);
    return 1;
  }
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  if (TW_QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, nullptr, results.Out()) ||
      results->result == TW_BOOLEAN_FAILED)
    return 0;
  if (results->n_bodies != 1) return TW_E_FAIL;
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::SidesUnitedOnce);
  return 1;
}

// The base, both bend pieces and both sides glued in one union at their touching faces (a library
// shortcut), where each bend piece would be united with its side and both sides then with the base:
// the pieces of one solid, split at the bends, that share no volume. The part body stays the
// target. True when united; false with nothing changed, for the one-by-one way.
bool UniteCornerPiecesAtOnce(int base, std::array<int, 2> bends, std::array<int, 2> sides,
                             std::array<const TAG_LIST *, 2> bendFaces, int part) {
  const std::array<int, 5> pieces{base, bends[0], bends[1], sides[0], sides[1]};
  for (std::size_t i = 0; i < pieces.size(); ++i)
    for (std::size_t k = i + 1; k < pieces.size(); ++k)
      if (pieces[i] == pieces[k]) return false;
  if (!TWLibraryShortcutsOn() || (part != base && part != sides[0] && part != sides[1])) return false;
  const TAG_LIST baseFaces = FacesOf(base);
  std::vector<QZ_boolean_match_region_t> touching;
  for (int k = 0; k < 2; ++k)
    if (!AddTouchingRegion(baseFaces, *bendFaces[k], &touching) ||
        !AddTouchingRegion(FacesOf(sides[k]), *bendFaces[k], &touching))
      return false;
  std::vector<QZ_tag_t> tools;
  for (int body : pieces)
    if (body != part) tools.push_back(body);
  // Refused here, the pieces go the one-by-one way: the measured glue is their one union.
  if (!UniteGluedAtTouchingFaces(part, tools, TWBooleanOptions(QZ_boolean_unite_c, false, false, 0.0), touching,
                                 false))
    return false;
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::SidesUnitedOnce);
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::CornerPiecesUnitedAtOnce);
  return true;
}

// A bend piece united into its side. Outside history-free mode without the kernel's merge of the
// faces the split left coplanar: the merge of coplanar neighbours that follows joins them and
// keeps the flange's side face's tag, which the kernel's merge may hand to the bend piece's half.
bool UniteBendIntoSide(int bend, int side, int syncMode) {
  if (syncMode) return UniteBodies(bend, side, syncMode, 1);
  bool hasResult = false;
  return TW_BODY_boolean_no_merge(&bend, &side, QZ_boolean_unite_c, nullptr, 1, &hasResult) == 0;
}

}  // namespace

CCloseCornerControl::CCloseCornerControl(TWSMGRLFaceSets *mapOut) : MapOut(mapOut) {}

CCloseCornerControl::~CCloseCornerControl() = default;

int CCloseCornerControl::PrepareSideFlanges() {
  for (int bend : {BendA, BendB}) {
    int other = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(bend, &other) < 0 || !other) return TW_E_FAIL;
    for (int face : {bend, other}) {
      TAG_LIST n1, n2, e1, e2;
      PartOutcome outcome;
      if (const PartOutcome grouped = TWSMGroupCollinearEdgesOfFace(&outcome, face, &n1, &n2, &e1, &e2);
          grouped.GetStatus() != 0)
        return grouped.GetStatus();
      if (const int status = TWSMImprintLinesAtBendEdgeVertices(face, e1, e2, Thickness, nullptr); status < 0)
        return status;
    }
  }
  for (int bend : {BendA, BendB}) {
    int other = 0;
    const int body = BodyOf(BaseFace);
    if (TWSMFindCorrespondingFaceOnOtherLayer(bend, &other) < 0 || !other || !body) return TW_E_FAIL;
    TAG_LIST faces, others, pieces, scratch;
    faces.add(bend);
    others.add(other);
    if (TWSMSplitBodiesAtFaces(body, faces, others, &pieces, 1, Thickness, FeatureType, Version, &scratch) < 0)
      return TW_E_FAIL;
  }
  if (ReadCornerBodies()) return TW_E_FAIL;
  SidesPending = 0;
  return 0;
}

int CCloseCornerControl::ReadCornerBodies() {
  BaseBody = BodyOf(BaseFace);
  BendBodyA = BodyOf(BendA);
  BendBodyB = BodyOf(BendB);
  SideBodyA = BodyOf(FlangeA);
  SideBodyB = BodyOf(FlangeB);
  return BaseBody && BendBodyA && BendBodyB && SideBodyA && SideBodyB ? 0 : TW_E_FAIL;
}

int CCloseCornerControl::NameCornerFace(int face, int reference, int kind, int code, int index) {
  if (KrMRegisterCloseCornerBindData(Owner, reference, BindOwnerId, Body, 0, kind, code, face) < 0) return TW_E_FAIL;
  if (MapOut) {
    TWSMFaceSet *sets[3] = {&MapOut->FaceSet0, &MapOut->FaceSet1, &MapOut->FaceSet2};
    if (index >= 1 && index <= 3) sets[index - 1]->insert(face);
  }
  return 0;
}

int CCloseCornerControl::NameCornerFacesAfterMerge() {
  if (CornersReopened) {
    TAG_LIST rebuilt;
    if (TWSMRebuildClosedCornersAtCornerEdges(Body, &rebuilt) < 0) return TW_E_FAIL;
    if (!SyncMode)
      for (int i = 0; i < rebuilt.count(); ++i)
        if (rebuilt[i] && NameCornerFace(rebuilt[i], BaseFace, 1, 601, 1) < 0) return TW_E_FAIL;
  }
  const int flanges[2] = {FlangeA, FlangeB};
  for (int side = 0; side < 2; ++side) {
    TAG_LIST next = FacesOf(flanges[side]);
    for (int i = 0; i < next.count(); ++i)
      if (next[i] && !KrMIsEntityNamed(next[i]) && NameCornerFace(next[i], flanges[side], 1, 602, side + 1) < 0)
        return TW_E_FAIL;
  }
  return 0;
}

int CCloseCornerControl::MergeCornerPieces() {
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(Body);
  if (!mark.Valid()) return TW_E_FAIL;
  const int merged = [&]() -> int {
    TAG_LIST facesA = FacesOf(BendBodyA), facesB = FacesOf(BendBodyB);
    // A patched bend piece comes out of the one glued union with its patch's edges unmerged, and
    // history-free mode unites a bend piece with its side by the kernel's merge: those corners take
    // the one-by-one way.
    int once = TreatmentCode != TWSMCornerNoTreatment && !SyncMode &&
               UniteCornerPiecesAtOnce(BaseBody, {BendBodyA, BendBodyB}, {SideBodyA, SideBodyB}, {&facesA, &facesB}, Body);
    if (!once) {
      if (!UniteBendIntoSide(BendBodyA, SideBodyA, SyncMode) || !UniteBendIntoSide(BendBodyB, SideBodyB, SyncMode))
        return TW_E_FAIL;
      // Base and first side, then the result and the second side; the part body stays the target.
      once = UniteBothSidesAtOnce(BaseBody, {SideBodyA, SideBodyB}, {&facesA, &facesB}, Body);
      if (once < 0) return TW_E_FAIL;
    }
    int base = BaseBody;
    for (const auto &[side, faces] : {std::pair<int, const TAG_LIST *>{SideBodyA, &facesA}, {SideBodyB, &facesB}}) {
      if (once || side == base) continue;
      int f = 0, g = 0;
      if (FindTouchingPair(FacesOf(base), *faces, &f, &g)) {
        const bool sideIsTarget = side == Body;
        if (!(sideIsTarget ? UniteAtFaces(g, f) : UniteAtFaces(f, g))) return TW_E_FAIL;
        base = sideIsTarget ? side : base;
      } else {
        const bool sideIsTarget = side == Body;
        if (!(sideIsTarget ? UniteBodies(base, side, 0, 1) : UniteBodies(side, base, 0, 1))) return TW_E_FAIL;
        base = sideIsTarget ? side : base;
      }
    }
    SidesPending = 1;
    TAG_LIST faces;
    for (const TAG_LIST *list : {&facesA, &facesB})
      for (int i = 0; i < list->count(); ++i)
        if (Alive((*list)[i]) && TWVYIsPlanar((*list)[i])) faces.add((*list)[i]);
    if (MergeCoplanarNeighbourFaces(&faces, SyncMode) < 0) return TW_E_FAIL;
    return NameCornerFacesAfterMerge();
  }();
  if (merged < 0) {
    (void)mark.RollBack();  // the failure is reported; a mark that will not go back changes nothing more
    return TW_E_FAIL;
  }
  return mark.Commit() == QZ_ERROR_no_errors ? merged : TW_E_FAIL;
}

int CCloseCornerControl::MergeCornerPiecesFallback() {
  if (SidesPending) return 0;
  if (TreatmentCode == TWSMCornerCircularRelief && ClosureCode == TWSMCornerGap && CornersReopened == 0 &&
      MergeTouchingBendPieces() == 0)
    return 0;
  TAG_LIST planarA, planarB;
  for (const auto &[body, list] : {std::pair<int, TAG_LIST *>{BendBodyA, &planarA}, {BendBodyB, &planarB}}) {
    TAG_LIST all = FacesOf(body);
    for (int i = 0; i < all.count(); ++i)
      if (all[i] && TWVYIsPlanar(all[i])) list->add(all[i]);
  }
  bool faceMode = false;
  int pairs[2][2] = {{0, 0}, {0, 0}};
  if (Version >= 5) {
    const auto clash = [](int a, int b, bool *clashes) {
      QZ_TOPOL_clash_o_t options{};
      options.o_t_version = 2;
      TWKernelArray<QZ_clash_t> found;
      int n = 0;
      const QZ_tag_t x = a, y = b;
      if (TW_QZ_TOPOL_clash(1, &x, 1, &y, &options, &n, found.out())) return false;
      *clashes = n > 0;
      return true;
    };
    bool clashes = false;
    if (!clash(SideBodyA, SideBodyB, &clashes)) return TW_E_FAIL;
    for (int side : {SideBodyA, SideBodyB})
      if (!clashes && side != Body && !clash(side, Body, &clashes)) return TW_E_FAIL;
    if (clashes) {
      const auto nextTo = [](int face) { return FacesOf(face); };
      faceMode = FindTouchingPair(nextTo(BendA), nextTo(FlangeA), &pairs[0][0], &pairs[0][1]) &&
                 FindTouchingPair(nextTo(BendB), nextTo(FlangeB), &pairs[1][0], &pairs[1][1]);
    }
  }
  TAG_LIST tools;
  tools.add(BendBodyA);
  tools.add(BendBodyB);
  if (!faceMode) {
    if (BaseBody != Body) tools.add(BaseBody);
    for (int side : {SideBodyA, SideBodyB})
      if (side != Body && side != BaseBody) tools.add(side);
  }
  for (const TAG_LIST *kept : {&KeptPieces, &KeptPieces2})
    for (int i = 0; i < kept->count(); ++i)
      if ((*kept)[i] && (*kept)[i] != SideBodyA && (*kept)[i] != SideBodyB && Alive((*kept)[i])) tools.add((*kept)[i]);
  if (faceMode) Body = BaseBody;
  std::vector<QZ_tag_t> toolTags;
  for (int i = 0; i < tools.count(); ++i)
    if (tools[i] && tools[i] != Body) toolTags.push_back(tools[i]);
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  if (Version < 4) {
    TWKernelArray<QZ_tag_t> bodies;
    int n = 0;
    if (TW_QZ_BODY_boolean(Body, static_cast<int>(toolTags.size()), toolTags.data(), &options, &n, bodies.out()) ||
        n != 1)
      return TW_E_FAIL;
  } else {
    if (std::fabs(RadiusA - Thickness) < kTWCornerRadiusMatch && std::fabs(RadiusB - Thickness) < kTWCornerRadiusMatch)
      options.default_tol = tw::kLinearTolerance;
    else if (Version > 5)
      options.default_tol = kTWCornerBooleanTolerance;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    if (TW_QZ_BODY_boolean_2(Body, static_cast<int>(toolTags.size()), toolTags.data(), &options, nullptr,
                             results.Out()) ||
        results->result == TW_BOOLEAN_FAILED)
      return TW_E_FAIL;
  }
  if (faceMode)
    for (const auto &pair : pairs)
      if (!UniteAtFaces(pair[0], pair[1])) return TW_E_FAIL;
  SidesPending = 1;
  if (MinimalGap == 0) {
    TAG_LIST faces;
    faces.add(planarA);
    faces.add(planarB);
    TAG_LIST alive;
    for (int i = 0; i < faces.count(); ++i)
      if (Alive(faces[i])) alive.add(faces[i]);
    if (MergeCoplanarNeighbourFaces(&alive, SyncMode) < 0 || NameCornerFacesAfterMerge() < 0) return TW_E_FAIL;
  }
  return 0;
}

int CCloseCornerControl::MergeTouchingBendPieces() {
  if (Body == SideBodyA || Body == SideBodyB) return TW_E_FAIL;
  TAG_LIST facesA = FacesOf(BendBodyA), facesB = FacesOf(BendBodyB);
  bool touching = false;
  for (int i = 0; i < facesA.count() && !touching; ++i) {
    TWVector3 na{};
    if (!facesA[i] || !TWVYIsPlanar(facesA[i]) || !TWGetFaceUnitNormal(facesA[i], &na)) continue;
    for (int k = 0; k < facesB.count() && !touching; ++k) {
      TWVector3 nb{};
      if (!facesB[k] || !TWVYIsPlanar(facesB[k]) || !TWGetFaceUnitNormal(facesB[k], &nb)) continue;
      QZ_range_r_t range{};
      touching = std::fabs(TWDot(Unit(na), Unit(nb)) + 1) < tw::kPointTolerance &&
                 QZ_TOPOL_range(facesA[i], facesB[k], nullptr, &range) == 0 &&
                 range.result == QZ_range_result_found_c && range.distance < kTouchingBendPieces;
    }
  }
  if (!touching) return TW_E_FAIL;
  const int ft = FeatureType;
  const unsigned version = Version;
  const int booleanVersion = TWGetBooleanVersionForFeature(&ft, &version, 0);
  if (!UniteBodies(SideBodyA, BendBodyA, 0, booleanVersion) || !UniteBodies(SideBodyB, BendBodyB, 0, booleanVersion))
    return TW_E_FAIL;
  for (int piece : {BendBodyA, BendBodyB}) {
    int f = 0, g = 0;
    if (FindTouchingPair(FacesOf(Body), FacesOf(piece), &f, &g)) {
      if (!UniteAtFaces(f, g)) return TW_E_FAIL;
    } else if (!UniteBodies(piece, Body, 0, booleanVersion)) {
      return TW_E_FAIL;
    }
  }
  SidesPending = 1;
  return 0;
}

int CCloseCornerControl::MergeCoplanarNeighbourFaces(TAG_LIST *faces, int syncFlag) {
  for (int i = 0; i < faces->count(); ++i) {
    const int face = (*faces)[i];
    if (!Alive(face)) continue;
    if (QZ_TOPOL_delete_redundant(face)) return TW_E_FAIL;
    TWVector3 n{};
    if (!TWGetFaceUnitNormal(face, &n)) continue;
    TAG_LIST neighbours;
    if (!Related(face, TWFaceClass, &neighbours)) return TW_E_FAIL;
    for (int k = 0; k < neighbours.count(); ++k) {
      const int g = neighbours[k];
      TWVector3 m{};
      if (!Alive(g) || !Alive(face) || !TWVYIsPlanar(g) || !TWGetFaceUnitNormal(g, &m) ||
          std::fabs(1 - TWDot(Unit(n), Unit(m))) >= tw::kLinearTolerance)
        continue;
      if (syncFlag) {
        TAG_LIST around = Related(g, TWFaceClass);
        bool nextToSheet = false;
        for (int j = 0; j < around.count() && !nextToSheet; ++j)
          nextToSheet = around[j] && TWSMHasSMFaceAttribute(around[j], nullptr);
        if (nextToSheet) continue;
      }
      TWKernelArray<QZ_tag_t> common;
      if (QZ_FACE_find_edges_common(face, g, common.count_out(), common.out())) return TW_E_FAIL;
      if (common.count() != 1) continue;
      int fin = 0;
      QZ_logical_t positive = QZ_LOGICAL_false;
      if (TWSMGetFinOfEdgeOnFace(common[0], face, &fin) || QZ_FIN_is_positive(fin, &positive) ||
          QZ_EDGE_euler_delete_with_face(common[0], positive ? QZ_LOGICAL_false : QZ_LOGICAL_true))
        return TW_E_FAIL;
    }
  }
  return 0;
}

int CCloseCornerControl::FillBendFaceSets() {
  if (!SyncMode || !MapOut) return 0;
  int otherA = 0, otherB = 0;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(BendA, &otherA); status < 0) return status;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(BendB, &otherB); status < 0) return status;
  MapOut->CornerCode = ClosureCode;
  MapOut->Kind = 2;
  MapOut->FaceSet6.insert({BendA, otherA});
  MapOut->FaceSet7.insert({BendB, otherB});
  TWSMDropDeadTagsFromFaceSets(MapOut);
  return 0;
}
