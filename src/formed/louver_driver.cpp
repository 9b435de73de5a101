/*
 * Places a louver on a sheet-metal part by building the formed section, building a footprint solid
 * through the sheet, subtracting the footprint from the part and uniting the section with it. The
 * request is first turned into unit directions and round sizes that the checks, both builders and
 * the booleans share. Up to the subtraction the steps only read the part, so a request rejected
 * before then leaves its shape alone. Scratch bodies are tracked by tag: a tag is set to 0 once a
 * boolean or the caller has taken the body, and what remains is deleted at the end. A separate
 * debug path writes the request and its two bodies out as test input.
 */
#include "formed/louver_driver.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/report_files.h"
#include "diagnostics/services.h"
#include "flange/bulge_profiles.h"
#include "formed/bead_sweep.h"
#include "formed/formed_sheet_faces.h"
#include "formed/louver_curves.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "os/os.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/section_solid.h"
#include "taglist/tag_list.h"

namespace {

// The kernel's boolean status that counts as success for the louver.
constexpr int kBooleanDoneStatus = 5072;
// Flange bind data of the footprint's faces: family 4, variant 2 (formed) or 1 (lanced).
constexpr int kBindFamily = 4, kFormedVariant = 2, kLancedVariant = 1;
constexpr int kStartCapKind = 401, kEndCapKind = 402;

// The process-wide counters of the test-input names.
int gLancedSharpCount = 0, gLancedRoundCount = 0, gFormedSharpCount = 0, gFormedRoundCount = 0;

// The slit side takes the wire's own segment id as its kind, so that face follows the sketch
// segment, while the other three sides have fixed kinds. A result of 0 means the face gets no
// name, and the caller skips it.
int FootprintKind(int marker, int slitSegment) {
  switch (marker) {
    case kKrMFootprintSlit: return slitSegment;
    case kKrMFootprintSide1: return 404;
    case kKrMFootprintFar: return 405;
    case kKrMFootprintSide2: return 406;
    default: return 0;
  }
}

// Reads the id from the first edge only, which is enough because the wire is a single edge. An
// empty wire fails here, before edges[0] is read.
int SlitSegmentId(int wire, int *id) {
  TWKernelArray<QZ_tag_t> edges;
  *id = 0;
  if (QZ_BODY_ask_edges(wire, edges.count_out(), edges.out()) || edges.count() == 0) return TW_E_FAIL;
  return KrMMNKRGetSegmentId(edges[0], id) < 0 ? TW_E_FAIL : 0;
}

// The sheet face of the slit and the layer the louver rises from.
int LayerOf(const KrMLouverParams &p, const KrMLouverGeometry &g, int *layer) {
  int face = 0, other = 0;
  if (KrMGetSmetalTopAndBottomFaces(p.baseBody, p.wireBody, p.sheetThickness, &face, &other)) {
    TWPrintMessage("KrMGetSmetalTopAndBottomFaces failed\n");
    return TW_E_FAIL;
  }
  // The normal of one sheet face is compared with H: a positive dot product means that this face
  // looks the way the louver rises, otherwise the opposite face does. The layer is read from the
  // face so chosen.
  double n[3];
  if (!TWGetFaceNormalAtPoint(face, nullptr, n)) return TW_E_FAIL;
  int found = 0;
  // Only a negative status is a failure, and it is passed on unchanged.
  if (int status = TWSMGetSMLayer(TWDot(TWVectorFrom(n), g.H) > 0 ? face : other, &found); status < 0) return status;
  *layer = found;
  if (p.layerResult) p.layerResult->layer = found == 1 ? 1 : 2;
  return 0;
}

// Picks the builder by type and round. The rounded formed builder writes the measured setback back
// into sizes->sb, so this must run before the footprint's extent is worked out. A type or round
// outside the four pairs runs no builder, leaves *section at 0 and so ends in the failure branch.
int BuildSection(const KrMLouverParams &p, const KrMLouverGeometry &g, int layer, KrMLouverRoundSizes *sizes,
                 int *section) {
  *section = 0;
  PartOutcome built;
  if (p.louverType == kKrMLancedLouver && p.louverRound == kKrMLouverSharp)
    built = KrMMakeLancedLouverSection(g, layer, section);
  else if (p.louverType == kKrMLancedLouver && p.louverRound == kKrMLouverRounded)
    built = KrMMakeRoundedLancedLouverSection(g, sizes->R, sizes->sb, layer, section);
  else if (p.louverType == kKrMFormedLouver && (p.louverRound == kKrMLouverSharp || p.louverRound == kKrMLouverRounded))
    built = KrMMakeFormedLouverBody(g,
                                    {.round = p.louverRound,
                                     .R = sizes->R,
                                     .sb = &sizes->sb,
                                     .layer = layer,
                                     .featureType = kKrMLouverFeature,
                                     .computeVersion = p.computeVersion},
                                    section);
  if (!built.Success() || !*section) {
    TWDeleteScratch(*section);
    *section = 0;
    return TW_E_FAIL;
  }
  return 0;
}

// Sizes the builders cannot make geometry of: a height not below the depth, a formed hood whose
// slit does not outrun its two ends, values that are not finite or not positive.
bool SoundRequest(const KrMLouverParams &p, const KrMLouverGeometry &g) {
  // The lower bound is the linear tolerance, not 0, so a depth or thickness too small for the
  // kernel to resolve is rejected too. Keeping the height below the depth also keeps the asin in
  // KrMLouverRoundSizesOf within its domain.
  const auto positive = [](double v) { return std::isfinite(v) && v > tw::kLinearTolerance; };
  if (!positive(p.depth) || !positive(p.sheetThickness) || !std::isfinite(p.height) || p.height < 0 ||
      p.height >= p.depth || !TWIsFinite(g.L) || TWLength(g.L) < 0.5 || TWLength(g.D) < 0.5)
    return false;
  // Each end of the hood takes one depth of the slit and the middle piece is swept over the rest.
  // With depth 5, a slit of 30 leaves a middle of 20, while a slit of 10 leaves nothing to sweep
  // and is rejected. The negated comparison also rejects a NaN distance.
  if (p.louverType == kKrMFormedLouver && !(TWDistance(p.endPoint, p.startPoint) > 2 * p.depth + tw::kLinearTolerance))
    return false;
  return true;
}

// Counts a kernel failure as a clash, so a check that could not be made stops the louver. Mere
// touching is not reported, because report_touch is off.
bool EdgesClashWith(int body, int footprint) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return true;
  const QZ_TOPOL_clash_o_t options{.o_t_version = 2, .find_all = QZ_LOGICAL_true, .report_touch = QZ_LOGICAL_false,
                                   .reserved = {}};
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  const QZ_tag_t target = footprint;
  return QZ_TOPOL_clash(1, &target, edges.count(), edges.get(), &options, &n, clashes.out()) != 0 || n > 0;
}

// The louver's booleans merge what lies within the operation tolerance: a footprint that near a
// bend forms into it, and one just beyond still leaves a sliver between them that the unbend
// cannot part (the part could then not be laid flat, or not folded back).
constexpr double kBendClearance = 2 * tw::kOperationTolerance;

// On failure the bodies built so far stay in *section and *footprint for the caller to delete. The
// checks and builds come before the first boolean, because from then on the part itself is
// changed.
int Place(const KrMLouverParams &p, int *section, int *footprint) {
  const KrMLouverGeometry g = KrMLouverGeometryOf(p);
  // Tested before anything is built, since the section-only branch writes through this pointer.
  if (p.sectionOnly && !p.sectionResult) return TW_E_INVALIDARG;
  if (!SoundRequest(p, g)) return TW_E_INVALIDARG;
  if (p.validate && KrMLouverWireTouchesBodyEdge(p.baseBody, p.wireBody)) return kKrMLouverTouchesEdge;
  int layer = 0;
  // Section-only mode skips the layer lookup, so the builders then get layer 0.
  if (!p.sectionOnly)
    if (int status = LayerOf(p, g, &layer)) return status;
  KrMLouverRoundSizes sizes = KrMLouverRoundSizesOf(p);
  if (BuildSection(p, g, layer, &sizes, section)) return TW_E_FAIL;
  // Ownership passes to the caller here. Clearing *section keeps KrMPlaceLouver from deleting the
  // body just handed over.
  if (p.sectionOnly) {
    *p.sectionResult = *section;
    *section = 0;
    return 0;
  }
  KrMFootprintArgs extent{.start = p.startPoint, .end = p.endPoint, .depth = p.depth, .louverType = p.louverType};
  // The rounds take up sheet beyond the sharp outline, so the cut grows by the setback. For a
  // formed louver of depth 5 with a slit from 0 to 30 and sb 1, the depth becomes 6 and the slit
  // runs from -1 to 31. A lanced louver keeps its slit ends and only gains depth.
  if (p.louverRound == kKrMLouverRounded) {
    extent.depth += sizes.sb;
    if (p.louverType == kKrMFormedLouver) extent.start = extent.start - sizes.sb * g.L, extent.end = extent.end + sizes.sb * g.L;
  }
  if (!KrMMakeLouverFootprint(g, extent, footprint).Success() || !*footprint) return TW_E_FAIL;
  TW_BODY_save_to_file(*footprint, "LOURFOOT");
  TW_BODY_save_to_file(p.baseBody, "LOURBASE");
  TW_BODY_save_to_file(*section, "LOURSECT");
  if (p.validate && !p.skipClashTest && EdgesClashWith(p.baseBody, *footprint)) return kKrMLouverTouchesEdge;
  // Runs even when validate is off, unlike the two edge checks before it.
  if (KrMCheckToolClearOfBends(*footprint, p.baseBody, kBendClearance)) return kKrMLouverTouchesEdge;

  const int type = kKrMLouverFeature;
  const int version = TWGetBooleanVersionForFeature(&type, &p.computeVersion, 0);
  int base = p.baseBody;
  // The cut has to come before the unite: in the reverse order it would also remove any part of
  // the section that lies inside the footprint. Success sets *footprint to 0.
  if (KrMLouverBoolean(&base, QZ_boolean_subtract_c, version, footprint)) return kKrMLouverBooleanFailed;
  // The far side's edges left on the part prove that the footprint cut through the sheet.
  TAG_LIST far;
  // This has to be asked after the subtraction, when the footprint's marked edges can be on the
  // part. The same miss gives the specific code under validate and the general one otherwise.
  if (KrMSMFindEdgesWithAttributeValue(p.baseBody, kKrMFootprintFar, &far) < 0 || far.valid_count() == 0)
    return p.validate ? kKrMLouverTouchesEdge : TW_E_FAIL;
  if (KrMLouverBoolean(&base, QZ_boolean_unite_c, version, section)) return kKrMLouverBooleanFailed;
  return 0;
}

// Each call with a known type and round raises that pair's counter, so two sharp lanced requests
// give LEN1 and LEN2. The counters start again with each process, and JUNK carries no number.
std::string TestInputName(const KrMLouverParams &p) {
  int *counter = nullptr;
  const char *prefix = "JUNK";
  const bool round = p.louverRound == kKrMLouverRounded, sharp = p.louverRound == kKrMLouverSharp;
  if (p.louverType == kKrMLancedLouver && sharp) prefix = "LEN", counter = &gLancedSharpCount;
  if (p.louverType == kKrMLancedLouver && round) prefix = "LER", counter = &gLancedRoundCount;
  if (p.louverType == kKrMFormedLouver && sharp) prefix = "FEN", counter = &gFormedSharpCount;
  if (p.louverType == kKrMFormedLouver && round) prefix = "FER", counter = &gFormedRoundCount;
  return counter ? prefix + std::to_string(++*counter) : std::string(prefix);
}

bool TransmitTo(int body, const std::string &name) {
  std::string path;
  if (!TWOsMakeTempFilePath(name + ".BREP", &path)) return false;
  QZ_PART_transmit_o_t options;
  TWInitReportTransmitOptions(&options);
  return QZ_PART_transmit(1, &body, path.c_str(), &options) == 0;
}

}  // namespace

// A fillet of radius r across a turn of angle a takes r * tan(a / 2) along each side, and here
// sin(a) = height / depth. With die 0, punch 3, thickness 1, height 3 and depth 5, r is 2, R is 3
// and tan(a / 2) is 1/3, so sb is 0.667 for a lanced louver and is raised to 2 for a formed one.
KrMLouverRoundSizes KrMLouverRoundSizesOf(const KrMLouverParams &p) {
  if (p.louverRound != kKrMLouverRounded) return {0.0, 0.0, 0.0};
  double r = p.dieRadius;
  if (r == 0.0 && p.punchRadius != 0.0) r = p.punchRadius - p.sheetThickness;
  // A punch radius smaller than the thickness gives a negative r, which is lifted to the minimum
  // here.
  r = TWSMClampToMinimumLength(r);
  double sb = std::fabs(std::tan(std::asin(p.height / p.depth) / 2) * r);
  if (p.louverType == kKrMFormedLouver) sb = std::max(sb, r);
  return {r, r + p.sheetThickness, sb};
}

KrMLouverGeometry KrMLouverGeometryOf(const KrMLouverParams &p) {
  KrMLouverGeometry g{.namingOwner = static_cast<int>(p.namingOwner),
                      .namingContext = p.namingContext,
                      .base = p.baseBody,
                      .wire = p.wireBody,
                      .S = p.startPoint,
                      .E = p.endPoint,
                      .L = TWUnitVector(p.endPoint - p.startPoint),
                      .n = p.profilePlaneNormal,
                      .d = p.depth,
                      .depthDirection = p.depthDirection,
                      .D = {},
                      .h = p.height,
                      .heightDirection = p.heightDirection,
                      .H = p.heightDirection == kKrMLouverHeightFlipped ? -p.profilePlaneNormal : p.profilePlaneNormal,
                      .t = p.sheetThickness};
  // D is built from the profile normal and not from H, so flipping the height leaves the louver on
  // the same side of the slit. With L along +x and n along +z, D is -y, or +y when the depth is
  // flipped. Swapping the start and end points reverses both L and D.
  g.D = TWUnitVector(TWCross(g.L, g.n));
  if (p.depthDirection == kKrMLouverDepthFlipped) g.D = -g.D;
  return g;
}

// The hood's own unite of its three pieces starts from these options as well, so a change here
// affects that step as much as the cut and the unite on the part.
QZ_BODY_boolean_o_t KrMLouverBooleanOptions(int function) {
  QZ_BODY_boolean_o_t options = TWBooleanOptions(function, true, false, tw::kPointTolerance);
  options.selective_merge = QZ_LOGICAL_true;
  return options;
}

int KrMLouverBoolean(int *target, int function, int booleanVersion, int *tool) {
  if (!target || !tool) return TW_E_INVALIDARG;
  const QZ_BODY_boolean_o_t options = KrMLouverBooleanOptions(function);
  int count = 0;
  TWKernelArray<int> results;
  int err = TW_QZ_BODY_boolean_by_version(*target, 1, tool, &options, booleanVersion, &count, results.out());
  if (err == kBooleanDoneStatus) err = 0;
  // On failure the tag is kept, so the tool still belongs to the caller, who has to delete it.
  if (err == 0) *tool = 0;
  return err;
}

// Marks the filled outline's edges, sweeps the sheet through the thickness and names each side
// face after the edge it grew from. *footprint stays 0 unless every step succeeds.
PartOutcome KrMMakeLouverFootprint(const KrMLouverGeometry &g, const KrMFootprintArgs &a, int *footprint) {
  if (!footprint) return KrMSetOutcome(TW_E_INVALIDARG);
  *footprint = 0;
  const KrMFootprintCorners c = KrMFootprintCornersOf(a.start, a.end, g.L, g.D, a.depth, a.louverType);
  CTWScratchBody outline, sheet;
  if (KrMMakeLouverFootprintOutline(c, a.louverType, a.depth, g.L, g.D, outline.Out()) || !outline)
    return KrMSetOutcome(TW_E_FAIL);
  TW_BODY_save_to_file(outline.Get(), "footprintW");
  int slitSegment = 0;
  if (SlitSegmentId(g.wire, &slitSegment)) return KrMSetOutcome(TW_E_FAIL);
  // The outline is filled into the region before its sides are marked: the sheet's edges are new.
  if (TWFillClosedPlanarWire(outline.Get(), g.n, sheet.Out())) return KrMSetOutcome(TW_E_FAIL);
  const int marks[4] = {kKrMFootprintSlit, kKrMFootprintSide1, kKrMFootprintFar, kKrMFootprintSide2};
  // Side i runs from corner i to corner i + 1, so the order of marks must match the order of the
  // corners, and f needs five entries because the last side reads f[4].
  for (int i = 0; i < 4; ++i) {
    int edge = 0;
    if (TWFindEdgeByEndPoints(sheet.Get(), &c.f[i], &c.f[i + 1], &edge) || !edge ||
        KrMSMPutAttribute(edge, marks[i]) < 0)
      return KrMSetOutcome(TW_E_FAIL);
  }
  // Collected before the sweep turns the sheet into a solid, so that the base edges it reports can
  // still be matched to their marks.
  const std::vector<std::pair<int, int>> markers = KrMEdgeMarkers(sheet.Get());
  // The sweep must run into the material. When the louver rises from the slit's face the sheet
  // lies against H, otherwise it lies along H. With H along +z, thickness 2 and the slit at z = 0,
  // the solid spans -2 to 0 in the first case and 0 to 2 in the second.
  const TWVector3 through = KrMLouverRisesFromSlitFace(g) ? -g.H : g.H;
  TAG_LIST starts, ends;
  int n = 0;
  TWKernelArray<int> laterals, bases;
  if (TWSweepSheetToSectionSolid(g.namingOwner, sheet.Get(), &through, g.t, &starts, &ends, 0, nullptr, 0, &n,
                                 laterals.out(), bases.out(), nullptr) ||
      starts.valid_count() == 0 || ends.valid_count() == 0)
    return KrMSetOutcome(TW_E_FAIL);
  TW_BODY_save_to_file(sheet.Get(), "footprintB");
  const int variant = a.louverType == kKrMFormedLouver ? kFormedVariant : kLancedVariant;
  const auto name = [&](int face, int kind) {
    return KrMRegisterFlangeBindData(face, g.namingContext, g.base, kBindFamily, variant, kind, g.namingOwner, 0, 0) == 0;
  };
  for (int i = 0; i < n; ++i) {
    const int kind = FootprintKind(KrMMarkerOfEdge(markers, bases[i]), slitSegment);
    if (kind && !name(laterals[i], kind)) return KrMSetOutcome(TW_E_FAIL);
  }
  if (!name(starts[0], kStartCapKind) || !name(ends[0], kEndCapKind)) return KrMSetOutcome(TW_E_FAIL);
  *footprint = sheet.Release();
  return KrMSetOutcome(0);
}

PartOutcome KrMPlaceLouver(const KrMLouverParams &p) {
  int section = 0, footprint = 0;
  const int status = Place(p, &section, &footprint);
  // A tag is still set here only if its body was neither consumed by a boolean nor handed to the
  // caller, which is the case after a failure partway.
  TWDeleteScratch(section);
  TWDeleteScratch(footprint);
  return KrMSetOutcome(status);
}

int KrMWriteLouverTestInput(const KrMLouverParams &p) {
  if (!TWGetDebugSwitchValue(5)) return 1;
  const std::string name = TestInputName(p);
  std::string path;
  // Both bodies are written first, so the text file is not begun unless the bodies it refers to
  // were saved.
  if (!TransmitTo(p.baseBody, name + "BASE") || !TransmitTo(p.wireBody, name + "WIRE") ||
      !TWOsMakeTempFilePath(name + ".in", &path))
    return 0;
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return 0;
  const TWVector3 &n = p.profilePlaneNormal;
  const TWPoint3 &s = p.startPoint, &e = p.endPoint;
  std::fprintf(f, "[DATA]\n");
  std::fprintf(f, "base_body: BODIES\\%s.BREP\n", (name + "BASE").c_str());
  std::fprintf(f, "wire_body: BODIES\\%s.BREP\n", (name + "WIRE").c_str());
  // %lf keeps six decimals, so a smaller difference in the request is lost in the file: 0.0000004
  // is written as 0.000000.
  std::fprintf(f, "profile_plane_normal: %lf %lf %lf\n", n.x, n.y, n.z);
  std::fprintf(f, "start_point: %lf %lf %lf\n", s.x, s.y, s.z);
  std::fprintf(f, "end_point: %lf %lf %lf\n", e.x, e.y, e.z);
  std::fprintf(f, "louver_type: %d\n", p.louverType);
  std::fprintf(f, "depth: %lf\n", p.depth);
  std::fprintf(f, "depth_direction: %d\n", p.depthDirection);
  std::fprintf(f, "height: %lf\n", p.height);
  std::fprintf(f, "height_direction: %d\n", p.heightDirection);
  std::fprintf(f, "louver_round: %d\n", p.louverRound);
  std::fprintf(f, "punch_radius: %lf\n", p.punchRadius);
  std::fprintf(f, "die_radius: %lf\n", p.dieRadius);
  std::fprintf(f, "sheet_thickness: %lf\n", p.sheetThickness);
  std::fprintf(f, "\n\n\n[COMMENTS]\n");
  // The error flag must be read while the stream is open. fclose is tested as well, because
  // buffered text may only fail to reach the disk when it is flushed there.
  const bool written = !std::ferror(f);
  return std::fclose(f) == 0 && written ? 1 : 0;
}
