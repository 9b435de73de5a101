/*
 * Turns solid bead tools into formed sheet metal through a chain of kernel steps, with marker
 * attributes on faces carrying each face's role from one step to the next. The tools must still be
 * solid when their copies are cut from the part, so that step comes before the hollowing.
 * Hollowing gives the offset faces markers of their own, and the rounds later find their edges by
 * those markers. The rounds search the part, not the bead bodies, so the hollowed beads have to be
 * joined to it by then. The trim body outlasts each use because only copies of it go into the
 * booleans, which consume their tools.
 */
#include "formed/bead_forming.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/sweep_output.h"
#include "formed/bead_section.h"
#include "formed/formed_sheet_faces.h"
#include "formed/formed_tool_thin_wall.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "surfacing/round_driver.h"
#include "surfacing/round_options.h"
#include "unfold/loop_sheet.h"
#include "unfold/pair_arrays.h"

namespace {

// The compute version from which each round set is made by a call of its own.
constexpr unsigned kRoundSetByVersion = 2;
// A loop of a face that is a hole in it.
constexpr int kInnerLoop = QZ_LOOP_type_inner_c;

// Faces come back grouped in the order of the markers given. A marker whose lookup fails is
// skipped, so the caller cannot tell a failed lookup from a body without such faces.
std::vector<int> FacesMarked(int body, std::initializer_list<int> markers) {
  std::vector<int> faces;
  for (int m : markers) {
    TAG_LIST found;
    if (KrMSMFindAttributeWithThisId(body, m, &found) < 0) continue;
    for (int f : found.to_vector()) faces.push_back(f);
  }
  return faces;
}

// Only the bottom and the two walls have an offset counterpart; 0 tells KrMCreateThinBead to leave
// the pair alone.
int OffsetMarkerOf(int sourceMarker) {
  switch (sourceMarker) {
    case kKrMBeadBottom: return kKrMBeadOffsetBottom;
    case kKrMBeadWall1: return kKrMBeadOffsetWall1;
    case kKrMBeadWall2: return kKrMBeadOffsetWall2;
    default: return 0;
  }
}

// Takes the first loop that is not a hole, whatever its other type. The result is 0 when the loops
// cannot be read or none qualifies.
int OuterLoopOf(int face) {
  TWKernelArray<QZ_tag_t> loops;
  if (QZ_FACE_ask_loops(face, loops.count_out(), loops.out())) return 0;
  for (QZ_tag_t loop : loops) {
    int type = 0;
    if (QZ_LOOP_ask_type(loop, &type) == 0 && type != kInnerLoop) return loop;
  }
  return 0;
}

// Gathers the faces of all the markers in one list. Unlike FacesMarked, a failed lookup here ends
// the search with an error.
int MarkedFacesOfPart(int part, const std::vector<int> &markers, TAG_LIST *faces) {
  for (int m : markers)
    if (KrMSMFindAttributeWithThisId(part, m, faces) < 0) return TW_E_FAIL;
  return 0;
}

}  // namespace

int KrMBeadBoolean(int target, const std::vector<int> &tools, int function, bool allowDisjoint, std::vector<int> *results) {
  // With no tools nothing is done and results is left as it was, so a caller that counts the
  // results must start with an empty vector.
  if (tools.empty()) return 0;
  QZ_BODY_boolean_o_t options = TWBooleanOptions(function, true, allowDisjoint, tw::kPointTolerance);
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> outcome;
  // The kernel can return without an error code and still report a failed boolean in its outcome,
  // so both are tested.
  if (TW_QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, tracking.Out(),
                           outcome.Out()) ||
      outcome->result == QZ_boolean_result_failed_c)
    return TW_E_FAIL;
  if (results) results->assign(outcome->bodies, outcome->bodies + outcome->n_bodies);
  return 0;
}


int KrMCreateBeadTrimBody(int face, double thickness, double height, int featureId, int part, int featureTag,
                          int *trim, TWVector3 direction) {
  if (!trim) return TW_E_INVALIDARG;
  *trim = 0;
  // The sheet is moved back by reach and then swept by twice that, which centres the slab on the
  // face. With thickness 1 and height 5, reach is 7 and the slab runs from -7 to +7 along
  // direction. This needs a direction of unit length, since the shift scales with it.
  const double reach = 2 * thickness + height;
  const QZ_VECTOR_t shift = TWToKernel(-reach * direction);
  CTWScratchEntity move;
  if (QZ_TRANSF_create_translation(&shift, move.Out())) return TW_E_FAIL;
  const int loop = OuterLoopOf(face);
  if (!loop) return TW_E_FAIL;
  // The holder keeps the slab until Release at the end, so *trim stays 0 on every failure after
  // this point.
  CTWScratchBody slab;
  TWTagPairArray pairs;
  PartOutcome outcome;
  if (!TWSMMakeSheetBodyFromLoop(&outcome, loop, slab.Out(), &pairs).Success()) return TW_E_FAIL;
  if (TW_QZ_BODY_transform(slab.Get(), move.Get(), tw::kLinearTolerance)) return TW_E_FAIL;
  TW_BODY_save_to_file(slab.Get(), "trimsheet");
  int n = 0;
  TWKernelArray<int> laterals, bases;
  if (TW_SHEET_sweep(slab.Get(), direction, 2 * reach, featureTag, featureId, 0, nullptr, nullptr, &n, laterals.out(),
                     bases.out(), nullptr, false, true, "", true))
    return TW_E_FAIL;
  // Each side of the slab is named after the part face across the loop edge it came from.
  for (int i = 0; i < n; ++i) {
    // pairs links each part edge (first) to its copy in the sheet (second), and bases[i] is the
    // sheet edge from which laterals[i] was swept. Going back through the pair gives the part
    // edge, and from it the neighbouring face. A side without a pair or a neighbour is not named
    // here.
    const int at = TWPairArrayFindBySecond(&pairs, bases[i]);
    if (at < 0) continue;
    const int across = TWSMGetOtherFaceOfEdge(pairs.ElementAt(at)->first, face);
    if (across && KrMMNKRUpdateFaceMoniker(featureTag, laterals[i], across, featureId, 0, part) < 0) return TW_E_FAIL;
  }
  *trim = slab.Release();
  return 0;
}

int KrMSubtractBeadPunches(int part, TAG_LIST *punches) {
  if (!punches || punches->valid_count() == 0) return 0;
  const std::vector<int> tools = punches->to_vector();
  if (KrMBeadBoolean(part, tools, QZ_boolean_subtract_c, false, nullptr)) return TW_E_FAIL;
  // The bodies are gone once the subtraction succeeds, so their tags must not stay in the list;
  // after a failure the list is kept.
  punches->purge();
  return 0;
}

int KrMCutBeadToolsFromPart(int part, int trim, const TAG_LIST &beads) {
  // The subtraction consumes its tools, while the beads themselves are still needed for hollowing,
  // so copies are cut instead.
  std::vector<int> copies;
  for (int bead : beads.to_vector()) {
    int copy = 0;
    if (QZ_ENTITY_copy(bead, &copy)) {
      TWDeleteScratch(static_cast<int>(copies.size()), copies.data());
      return TW_E_FAIL;
    }
    copies.push_back(copy);
  }
  // Copies that cross the trim body are cut down to it first.
  const QZ_TOPOL_clash_o_t options{.o_t_version = 2, .find_all = QZ_LOGICAL_true, .report_touch = QZ_LOGICAL_false, .reserved = {}};
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  const int status = TW_QZ_TOPOL_clash(1, &trim, static_cast<int>(copies.size()), copies.data(), &options, &n,
                                       clashes.out());
  if (status) {
    TWDeleteScratch(static_cast<int>(copies.size()), copies.data());
    return TW_E_FAIL;
  }
  for (int i = 0; i < n; ++i) {
    // Other kinds of clash leave the copy whole.
    if (clashes[i].type != QZ_clash_interfere_c && clashes[i].type != QZ_clash_cross_c) continue;
    const int at = clashes[i].index_2;
    int trimCopy = 0;
    std::vector<int> pieces;
    if (QZ_ENTITY_copy(trim, &trimCopy) ||
        KrMBeadBoolean(copies[at], {trimCopy}, QZ_boolean_intersect_c, true, &pieces) || pieces.empty()) {
      TWDeleteScratch(trimCopy);
      TWDeleteScratch(static_cast<int>(copies.size()), copies.data());
      return TW_E_FAIL;
    }
    // The first piece takes the copy's place and the rest go to the end, so the index_2 values of
    // later clashes stay valid. If copy 1 of three splits in two, the second piece becomes entry 3
    // while entries 0 and 2 stay put.
    copies[at] = pieces.front();
    for (size_t p = 1; p < pieces.size(); ++p) copies.push_back(pieces[p]);
  }
  // An empty bead list ends in failure too: KrMBeadBoolean would return 0 without filling results,
  // and the count would be 0 instead of 1.
  std::vector<int> results;
  // One body: a bead run from edge to edge parts the sheet until the hollow tool joins it again.
  if (KrMBeadBoolean(part, copies, QZ_boolean_subtract_c, false, &results) || results.size() != 1) return TW_E_FAIL;
  return 0;
}

int KrMCreateThinBead(const TAG_LIST &beads, double thickness, int sideLayer, int featureId, int featureTag) {
  const int otherLayer = sideLayer == 1 ? 2 : 1;
  for (int bead : beads.to_vector()) {
    TAG_LIST open, none;
    // These faces are left open; the remaining ones, bottom and walls, get an offset partner.
    for (int f : FacesMarked(bead, {kKrMBeadSheetSide, kKrMBeadStartCap, kKrMBeadEndCap})) open.add(f);
    int kernelStatus = 0, pairs = 0;
    TWKernelArray<int> sources, offsets;
    const int walled = KrMApiThinWall({.body = bead,
                                       .offsetMode = kKrMThinWallNegated,
                                       .defaultOffset = thickness,
                                       .groupFaces = &none,
                                       .openCount = open.valid_count(),
                                       .openFaces = &open,
                                       .namingContext = featureId,
                                       .ownerWord = featureTag,
                                       .kernelStatus = &kernelStatus,
                                       .pairCount = &pairs,
                                       .sourceFaces = sources.out(),
                                       .offsetFaces = offsets.out(),
                                       .computeVersion = 0,
                                       .featureType = 0});
    if (walled) return walled;
    TW_BODY_save_to_file(bead, "thinbead");
    for (int i = 0; i < pairs; ++i) {
      int marker = 0;
      if (!KrMSMGetAttribute(sources[i], &marker) || !OffsetMarkerOf(marker)) continue;
      // The old marker is removed first so that the offset face ends up with its own role only.
      // KrMBeadRoundSets relies on these offset markers to tell the two skins apart.
      if (KrMSMRemoveAttribute(offsets[i]) < 0 || KrMSMPutAttribute(offsets[i], OffsetMarkerOf(marker)) < 0)
        return TW_E_FAIL;
      if (KrMPairDeformFaces(bead, sources[i], sideLayer, offsets[i], otherLayer)) return kKrMFormedFaceNotFound;
    }
  }
  return 0;
}

int KrMTrimThinBeads(int trim, TAG_LIST *beads) {
  if (!beads) return TW_E_INVALIDARG;
  // The new list replaces the old one only after every bead has been trimmed. A bead may leave
  // several pieces, and one that leaves none drops out without an error.
  TAG_LIST trimmed;
  for (int bead : beads->to_vector()) {
    int copy = 0;
    std::vector<int> pieces;
    if (QZ_ENTITY_copy(trim, &copy)) return TW_E_FAIL;
    if (KrMBeadBoolean(bead, {copy}, QZ_boolean_intersect_c, true, &pieces)) {
      TWDeleteScratch(copy);
      return TW_E_FAIL;
    }
    for (int piece : pieces) trimmed.add(piece);
  }
  *beads = trimmed;
  return 0;
}

// A body on which no sheet-side face is found is passed over without an error.
int KrMNameBeadSideFaces(const TAG_LIST &beads) {
  for (int bead : beads.to_vector())
    for (int face : FacesMarked(bead, {kKrMBeadSheetSide}))
      if (KrMNameNewFace(face, 1) < 0) return TW_E_FAIL;
  return 0;
}

std::vector<KrMBeadRoundSet> KrMBeadRoundSets(const KrMBeadRoundsArgs &a) {
  std::vector<KrMBeadRoundSet> sets;
  if (a.roundsCode == kKrMBeadNoRounds) return sets;
  const auto add = [&](double radius, std::vector<int> x, std::vector<int> y) {
    // Each radius is tested by itself. With a punch radius of 0 and thickness 1, the inner punch
    // set is dropped but the outer one remains with radius 1.
    if (radius >= tw::kLinearTolerance) sets.push_back({radius, std::move(x), std::move(y)});
  };
  const double t = a.thickness;
  if (a.sectionType == kKrMBeadU) {
    // The inner and outer rounds of a bend differ by the thickness, which keeps the wall even
    // around it. Punch radius 2 with thickness 1 gives 3 on the source faces and 2 on the offset
    // faces.
    add(a.punchRadius + t, {kKrMBeadBottom}, {kKrMBeadWall1, kKrMBeadWall2});
    add(a.punchRadius, {kKrMBeadOffsetBottom}, {kKrMBeadOffsetWall1, kKrMBeadOffsetWall2});
  }
  const bool circular = a.sectionType == kKrMBeadCircular;
  // The near face is the one on the side towards which the bead is formed. It meets the source
  // walls at the die radius, and the far face meets the offset walls at one thickness more.
  const int near = a.sameSide ? kKrMBeadSheetFace : kKrMBeadOtherFace;
  const int far = a.sameSide ? kKrMBeadOtherFace : kKrMBeadSheetFace;
  add(a.dieRadius, {near},
      circular ? std::vector<int>{kKrMBeadBottom} : std::vector<int>{kKrMBeadWall1, kKrMBeadWall2});
  add(a.dieRadius + t, {far},
      circular ? std::vector<int>{kKrMBeadOffsetBottom}
               : std::vector<int>{kKrMBeadOffsetWall1, kKrMBeadOffsetWall2});
  // Set by set, the outer punch round goes last.
  if (a.computeVersion >= kRoundSetByVersion && sets.size() > 1) {
    // The set moved is simply the front one. A U bead with punch 2, die 3 and thickness 1 goes
    // from 3, 2, 3, 4 to 2, 3, 4, 3. The other sections have no punch sets, so their die set moves
    // behind die + t: 3, 4 becomes 4, 3.
    KrMBeadRoundSet first = sets.front();
    sets.erase(sets.begin());
    sets.push_back(first);
  }
  return sets;
}

int KrMApplyBeadRounds(const KrMBeadRoundsArgs &a) {
  const std::vector<KrMBeadRoundSet> sets = KrMBeadRoundSets(a);
  if (sets.empty()) return 0;
  // The edges of all sets are collected before the first round is made, because rounding replaces
  // edges and changes the faces they are found from. Both vectors run parallel to sets.
  std::vector<TAG_LIST> lists;
  std::vector<double> radii;
  for (const KrMBeadRoundSet &s : sets) {
    TAG_LIST x, y, edges;
    if (MarkedFacesOfPart(a.part, s.markersA, &x) || MarkedFacesOfPart(a.part, s.markersB, &y) ||
        KrMFindCommonEdgesOfFaceLists(&x, &y, &edges))
      return TW_E_FAIL;
    lists.push_back(edges);
    radii.push_back(s.radius);
  }
  const auto round = [&](int count, TAG_LIST *edgeLists, const double *setRadii, RoundOptions *options) -> int {
    const std::vector<double> kinds(count, kKrMRoundConstantList);
    int error = 0, warning = 0;
    TAG_LIST blends;
    const int status = KrMApiRound(a.featureTag, count, edgeLists, kinds.data(), setRadii, 0, nullptr, 0, nullptr,
                                   options, a.part, &error, &warning, a.featureId, a.computeVersion, kKrMBeadFeature, 0,
                                   nullptr, 0, nullptr, nullptr, &blends, nullptr, nullptr, nullptr);
    if (status < 0) return status;
    // A warning without an error counts as failure here.
    if (warning && error == 0) return TW_E_FAIL;
    // The driver rolls back every group the kernel could not blend and, for a bead, still answers
    // 0 when that was every group: a bead without the rounds asked for is not the bead asked for.
    int asked = 0;
    // Sets whose faces share no edge ask for nothing, so a call without any edges may return no
    // blends and still succeed.
    for (int i = 0; i < count; ++i) asked += edgeLists[i].valid_count();
    if (asked > 0 && blends.valid_count() == 0) return TW_E_FAIL;
    return TWSMPlaceSMAttrOnDeformRounds(&blends, 0) < 0 ? TW_E_FAIL : 0;
  };
  RoundOptions options = KrMInitialRoundOptions();
  // The choice also decides how strict the blend check is. With a call per set, each set that has
  // edges must yield a blend; in the single call below, one blend from any set is enough.
  if (a.computeVersion >= kRoundSetByVersion) {
    KrMSetDefaultRoundOverflowOptions(&options);
    for (size_t i = 0; i < lists.size(); ++i)
      if (int status = round(1, &lists[i], &radii[i], &options)) return status;
    return 0;
  }
  KrMSetRoundOverflowOptions(&options, 'B', 'D', 'G');
  return round(static_cast<int>(lists.size()), lists.data(), radii.data(), &options);
}
