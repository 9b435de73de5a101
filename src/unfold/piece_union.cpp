#include "unfold/piece_union.h"

#include <qz/qz.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <memory_resource>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "unfold/bend_line_slicers.h"
#include "unfold/boundary_edge_indices.h"
#include "sheetmetal/edge_linearity.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/side_face_seams.h"
#include "unfold/piece_alignment.h"

namespace {

// Parallel edges apart by more than the linear tolerance and less than this are one edge the
// knit missed: their precision is widened to close the gap. Wider gaps are real.
constexpr double kWidenableGap = 1e-6;

// A cut edge, its side face and the layer of its layer face.
struct CutSide {
  int edge = 0, side = 0, layer = 0;
};
enum class Read { Found, Skip, Gone, Failed };

Read CutSideOf(int edge, CutSide *out) {
  TWKernelArray<QZ_tag_t> faces;
  const int err = QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out());
  if (err == 10 || err == 22) return Read::Gone;
  if (err || faces.count() != 2) return Read::Failed;
  const bool a = TWSMHasSMLayerFaceAttribute(faces[0], nullptr), b = TWSMHasSMLayerFaceAttribute(faces[1], nullptr);
  if (a == b) return Read::Skip;
  out->edge = edge;
  out->side = a ? faces[1] : faces[0];
  return TWSMGetSMLayer(a ? faces[0] : faces[1], &out->layer) < 0 ? Read::Failed : Read::Found;
}

int BodyOfFace(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) == QZ_ERROR_no_errors ? body : 0;
}

// Neighbour record of a detached piece: the neighbour piece, and at the cut this piece's side
// face and edge, the neighbour's side face and edge.
struct Neighbour {
  int piece, side, edge, otherSide, otherEdge;
};

// The solid regions of the body; -1 when they cannot be read.
int SolidLumps(int body) {
  bool ok = false;
  int solids = 0;
  for (int region : TWAskKernelList(QZ_BODY_ask_regions, body, &ok)) {
    QZ_logical_t solid = QZ_LOGICAL_false;
    if (QZ_REGION_is_solid(region, &solid)) return -1;
    solids += solid == QZ_LOGICAL_true;
  }
  return ok ? solids : -1;
}

bool MoveIntoPartition(int base, TAG_LIST *a, TAG_LIST *b) {
  QZ_tag_t partition = 0;
  if (QZ_ENTITY_ask_partition(base, &partition)) return false;
  for (TAG_LIST *list : {a, b})
    for (int piece : list->to_vector()) {
      QZ_tag_t own = 0;
      if (QZ_ENTITY_ask_partition(piece, &own)) return false;
      if (own != partition && QZ_BODY_change_partition(piece, partition)) return false;
    }
  return true;
}


// The kernel's merge of imprinted faces joins every pair of coplanar neighbours in the result,
// not only the ones the join itself made. Layer faces of different sheet-metal ids must stay
// apart (each keeps its own attributes, the bend-line vertices stay, a later pass or the rebend
// finds its faces by id), so their edges, and the cut edges that become such edges in the join,
// carry the no-merge mark while the pieces are joined. The marks are lifted afterwards so the
// flat carries no more marks than the part did.
class NoMergeMarks {
 public:
  bool Place(const std::vector<int> &bodies, const std::set<int> &cutFaces) {
    if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def_) || !def_) return false;
    for (int body : bodies) {
      TWKernelArray<QZ_tag_t> edges;
      if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return false;
      for (QZ_tag_t e : edges) {
        // Nearly every edge is unmarked: its first mark says so without a list.
        QZ_tag_t first = 0;
        if (QZ_ENTITY_ask_first_attrib(e, def_, &first)) return false;
        TWKernelArray<QZ_tag_t> own;
        if (first && QZ_ENTITY_ask_attribs(e, def_, own.count_out(), own.out())) return false;
        if (own.count() > 0) {
          for (QZ_tag_t a : own) kept_.insert(a);
          continue;
        }
        if (!KeptApart(e, cutFaces)) continue;
        QZ_tag_t attribute = 0;
        if (QZ_ATTRIB_create_empty(e, def_, &attribute)) return false;
      }
    }
    return true;
  }
  bool Lift(int body) const {
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return false;
    for (QZ_tag_t e : edges) {
      TWKernelArray<QZ_tag_t> marks;
      if (QZ_ENTITY_ask_attribs(e, def_, marks.count_out(), marks.out())) return false;
      std::vector<QZ_tag_t> ours;
      for (QZ_tag_t a : marks)
        if (!kept_.count(a)) ours.push_back(a);
      if (!ours.empty() && QZ_ENTITY_delete(static_cast<int>(ours.size()), ours.data())) return false;
    }
    return true;
  }

 private:
  // What the marks ask of a face, read once: a face meets many edges (a tab's every hole).
  struct FaceFacts {
    bool layer = false;
    int idStatus = 0;  // of reading the sheet-metal id, layer faces only
    TWSMID id{};
    int corner = -1;  // whether it is a closed corner's face; -1 until asked
  };
  FaceFacts &Facts(int face) {
    const auto [at, added] = facts_.try_emplace(face);
    if (added) {
      at->second.layer = TWSMHasSMLayerFaceAttribute(face, nullptr) != 0;
      if (at->second.layer) at->second.idStatus = TWSMGetSMID(face, &at->second.id);
    }
    return at->second;
  }
  // Whether the edge must keep its faces apart in the join: between layer faces of different
  // ids, on a cut face, or bounding a layer face on a closed corner's face (where two bends'
  // pieces meet at a closed corner, such faces vanish into the join and the bends' layer faces
  // become coplanar neighbours; merged, no bend could refold alone).
  bool KeptApart(int edge, const std::set<int> &cutFaces) {
    const TWEdgeFaces faces(edge);
    if (!faces.ok() || faces.count() != 2) return false;
    const FaceFacts &a = Facts(faces[0]), &b = Facts(faces[1]);
    if (a.layer != b.layer) {
      const int side = a.layer ? faces[1] : faces[0];
      if (cutFaces.count(side)) return true;
      FaceFacts &facts = Facts(side);
      int role = 0;
      if (facts.corner < 0) facts.corner = TWSMHasCloseCornerAttribute(side, &role) ? 1 : 0;
      return facts.corner == 1;
    }
    if (!a.layer || a.idStatus < 0 || b.idStatus < 0) return false;
    return a.id.word0 != b.id.word0 || a.id.word1 != b.id.word1;
  }
  // The faces' facts in a few blocks rather than a node each: a join reads hundreds of faces.
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::map<int, FaceFacts> facts_{&arena_};
  QZ_tag_t def_ = 0;
  std::set<QZ_tag_t> kept_;  // marks the part had before
};

// The coinciding side faces of one join as matched regions: pair by pair, or each face of the
// longer list against the first of the other when a merge left the lists of different lengths.
std::vector<QZ_boolean_match_region_t> SidePairRegions(const std::vector<int> &baseFaces,
                                                       const std::vector<int> &toolFaces, double reach) {
  std::vector<QZ_boolean_match_region_t> regions;
  const std::size_t n = std::max(baseFaces.size(), toolFaces.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int a = baseFaces[std::min(i, baseFaces.size() - 1)], b = toolFaces[std::min(i, toolFaces.size() - 1)];
    regions.push_back(QZ_boolean_match_region_t{
        .o_t_version = 1, .regions = {a, b}, .match_type = QZ_boolean_match_overlap_c, .tolerance = reach});
  }
  return regions;
}

}  // namespace

int TWSMUniteUnfoldedPieces(int *base, TAG_LIST *bendPieces, TAG_LIST *detachedPieces) {
  if (!base || !bendPieces || !detachedPieces) return TW_E_FAIL;
  std::map<int, std::vector<Neighbour>> records;
  for (int piece : detachedPieces->to_vector()) {
    std::vector<TWSMEdgeMark> marks;
    if (TWSMReadEdgeMarks(piece, &marks)) return TW_E_FAIL;
    for (const TWSMEdgeMark &m : marks) {
      CutSide own, other;
      const Read r = CutSideOf(m.owner, &own);
      if (r == Read::Failed || r == Read::Gone) return TW_E_FAIL;
      if (r == Read::Skip) continue;
      const Read p = CutSideOf(m.ints[0], &other);
      if (p == Read::Failed) return TW_E_FAIL;
      if (p != Read::Found || own.layer != other.layer) continue;
      const int neighbour = BodyOfFace(other.side);
      std::vector<Neighbour> &list = records[piece];
      bool known = false;
      for (const Neighbour &n : list) known = known || n.piece == neighbour;
      if (!known) list.push_back(Neighbour{neighbour, own.side, own.edge, other.side, other.edge});
    }
  }
  TAG_LIST placed;
  if (*base) placed.add(*base);
  else if (bendPieces->valid_count() > 0) {
    const int first = bendPieces->to_vector().front();
    bendPieces->remove(first);
    placed.add(first);
  } else if (detachedPieces->valid_count() > 0) {
    const int first = detachedPieces->to_vector().front();
    detachedPieces->remove(first);
    placed.add(first);
  } else {
    return TW_OK;
  }
  const auto place = [&](int fixed, int moving, const Neighbour &n, bool movingIsNeighbour) {
    const int status = movingIsNeighbour
                           ? TWSMAlignPieceAtEdgePair(fixed, moving, n.side, n.otherSide, n.edge, n.otherEdge)
                           : TWSMAlignPieceAtEdgePair(fixed, moving, n.otherSide, n.side, n.otherEdge, n.edge);
    placed.add(moving);
    return status >= 0;
  };
  for (bool added = true; added;) {
    added = false;
    for (int piece : detachedPieces->to_vector()) {
      for (const Neighbour &n : records[piece]) {
        const bool pieceIn = placed.find(piece) >= 0, neighbourIn = placed.find(n.piece) >= 0;
        if (pieceIn == neighbourIn) continue;
        if (!(pieceIn ? place(piece, n.piece, n, true) : place(n.piece, piece, n, false))) return TW_E_FAIL;
        added = true;
        break;
      }
      if (added) break;
    }
  }
  for (int piece : detachedPieces->to_vector())
    for (const Neighbour &n : records[piece])
      if (placed.find(n.piece) < 0 && !place(piece, n.piece, n, true)) return TW_E_FAIL;
  if (!*base) *base = placed.to_vector().front();
  placed.remove(*base);
  // A piece no mark ties to a placed one is united where it lies rather than left out of the
  // flat: when it does not meet the others there, the union fails instead of dropping it.
  for (TAG_LIST *list : {bendPieces, detachedPieces})
    for (int piece : list->to_vector())
      if (piece != *base && placed.find(piece) < 0) placed.add(piece);
  // Where two tools meet, the kernel keeps the first one's edge: the cut pieces go first, so the
  // bend lines keep their exact lines rather than a developed piece's fitted curves.
  std::vector<int> tools;
  for (int piece : placed.to_vector())
    if (bendPieces->find(piece) >= 0) tools.push_back(piece);
  for (int piece : placed.to_vector())
    if (bendPieces->find(piece) < 0) tools.push_back(piece);
  if (tools.empty()) return TW_OK;
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_unite_c);
  options.fence = QZ_boolean_fence_none_c;
  options.allow_disjoint = QZ_LOGICAL_false;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const int err =
      QZ_BODY_boolean_2(*base, static_cast<int>(tools.size()), tools.data(), &options, nullptr, results.Out());
  if (err != QZ_ERROR_no_errors || results->result == QZ_boolean_result_failed_c) return TW_E_FAIL;
  if (results->n_bodies > 0) TW_BODY_save_to_file(results->bodies[0], "unionbody");
  // Pieces that do not meet come back as lumps of one body; that is no flat.
  return SolidLumps(*base) == 1 ? TW_OK : TW_E_FAIL;
}

int TWSMMatchEdgePrecisionsAlongLoops(int faceA, int faceB, int edgeA, int edgeB) {
  int finA = 0, finB = 0;
  if (TWSMGetFinOfEdgeOnFace(edgeA, faceA, &finA) || TWSMGetFinOfEdgeOnFace(edgeB, faceB, &finB)) return TW_E_FAIL;
  int a = edgeA, b = edgeB, status = TW_OK;
  for (;;) {
    double separation = 0, pa = 0, pb = 0;
    status = TWSMGetMaxSeparationOfParallelEdges(b, a, &separation);
    if (status < 0 || QZ_EDGE_ask_precision(a, &pa) || QZ_EDGE_ask_precision(b, &pb)) return TW_E_FAIL;
    const bool within = separation > tw::kLinearTolerance && separation < kWidenableGap;
    for (const auto &[edge, precision] : {std::pair{a, pa}, std::pair{b, pb}}) {
      if (!within || !(separation > precision)) continue;
      int left = 0;
      TWKernelArray<QZ_tag_t> faults;
      if (QZ_EDGE_set_precision(edge, separation, &left, faults.out()) || left) return TW_E_FAIL;
    }
    if (QZ_FIN_ask_next_in_loop(finA, &finA) || QZ_FIN_ask_previous_in_loop(finB, &finB) ||
        QZ_FIN_ask_edge(finA, &a) || QZ_FIN_ask_edge(finB, &b))
      return TW_E_FAIL;
    if (a == edgeA || b == edgeB) return status;
  }
}

int TWSMCheckSheetOrientation(int body, int *ok) {
  if (!ok) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return TW_E_FAIL;
  for (QZ_tag_t s : faces) {
    int twin = 0;
    if (!TWSMHasSMFaceAttribute(s, nullptr) || TWSMFindCorrespondingFaceOnOtherLayer(s, &twin) || !twin) continue;
    double p[3], x[3], nS[3], nW[3];
    if (!TWSMGetFaceUVBoxCentrePoint(s, p)) return TW_E_FAIL;
    QZ_tag_t plane = 0;
    QZ_PLANE_sf_t sf{};
    if (QZ_FACE_ask_surf(twin, &plane) || !TWIsEntityOfClass(plane, QZ_CLASS_plane) || QZ_PLANE_ask(plane, &sf))
      return TW_E_FAIL;
    const double *o = sf.basis_set.location.coord, *n = sf.basis_set.axis.coord;
    const double off = (p[0] - o[0]) * n[0] + (p[1] - o[1]) * n[1] + (p[2] - o[2]) * n[2];
    for (int i = 0; i < 3; ++i) x[i] = p[i] - off * n[i];
    double d[3] = {p[0] - x[0], p[1] - x[1], p[2] - x[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len <= 0) return TW_E_FAIL;
    for (double &c : d) c /= len;
    if (!TWGetFaceNormalAtPoint(s, p, nS) || !TWGetFaceNormalAtPoint(twin, p, nW)) return TW_E_FAIL;
    const double dotS = nS[0] * d[0] + nS[1] * d[1] + nS[2] * d[2], dotW = nW[0] * d[0] + nW[1] * d[1] + nW[2] * d[2];
    if (std::fabs(dotS + 1) < tw::kLinearTolerance && std::fabs(1 - dotW) < tw::kLinearTolerance) *ok = 0;
    return TW_OK;
  }
  return TW_OK;
}

int TWSMPrepareKnitAcrossMarkedEdges(const TAG_LIST &bodies, const TAG_LIST &markedBodies, TAG_LIST *sides,
                                     QZ_knit_pattern_t *pattern, int *problems) {
  *pattern = QZ_knit_pattern_t{};
  *problems = 0;
  for (int piece : markedBodies.to_vector()) {
    std::vector<TWSMEdgeMark> marks;
    if (TWSMReadEdgeMarks(piece, &marks)) return TW_E_FAIL;
    for (const TWSMEdgeMark &m : marks) {
      CutSide own, partner;
      const Read r = CutSideOf(m.owner, &own);
      if (r == Read::Failed || r == Read::Gone) return TW_E_FAIL;
      if (r == Read::Skip) continue;
      sides->add(own.side);
      const Read p = CutSideOf(m.ints[0], &partner);
      if (p == Read::Failed) return TW_E_FAIL;
      if (p != Read::Found) continue;
      sides->add(partner.side);
      if (own.layer != partner.layer) continue;
      if (TWSMMatchEdgePrecisionsAlongLoops(partner.side, own.side, partner.edge, own.edge) < 0) return TW_E_FAIL;
      const QZ_tag_t detach[2] = {own.side, partner.side};
      if (QZ_TOPOL_detach_geom(2, detach)) return TW_E_FAIL;
    }
  }
  std::vector<int> all = bodies.to_vector();
  for (int b : markedBodies.to_vector()) all.push_back(b);
  const QZ_BODY_find_knit_pattern_o_t findOptions{1};
  return QZ_BODY_find_knit_pattern(static_cast<int>(all.size()), all.data(), &findOptions, pattern, problems)
             ? TW_E_FAIL
             : TW_OK;
}

namespace {

// The faces beside the cut faces the knit takes away: the faces of the pieces that meet across
// the seams once knitted.
bool FacesBesideCuts(const TAG_LIST &sides, std::set<int> *beside) {
  for (int side : sides.to_vector()) {
    TAG_LIST edges;
    if (!query_topology(side, TWEdgeClass, &edges)) return false;
    for (int e : edges.to_vector()) {
      const TWEdgeFaces faces(e);
      if (!faces.ok()) return false;
      for (int f : faces)
        if (f != side && sides.find(f) < 0) beside->insert(f);
    }
  }
  return true;
}

// A side face the cut ran through comes back from the knit as two faces in one plane, where the
// join by faces merges them (its merge of imprinted faces): the knit merges them as well, so
// that the flat has the same faces whichever join made it. Nothing else is merged.
int MergeSideFacesAcrossSeams(const std::set<int> &beside) {
  std::set<int> seams;
  for (int face : beside) {
    if (!TWEntityExists(face)) continue;
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int e : edges.to_vector()) {
      int a = 0, b = 0;
      if (TWSMSideFacesInOnePlaneAt(e, &a, &b) && beside.count(a) && beside.count(b)) seams.insert(e);
    }
  }
  return TWSMMergeSideFacesAt(std::vector<int>(seams.begin(), seams.end()));
}

}  // namespace

int TWSMKnitUnfoldedPieces(int target, TAG_LIST *pieces, TAG_LIST *morePieces) {
  if (!pieces || !morePieces) return TW_E_FAIL;
  if (!MoveIntoPartition(target, pieces, morePieces)) return TW_E_FAIL;
  // Every failure below goes back to this mark.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(target);
  if (!mark.Valid()) return TW_E_FAIL;
  pieces->add_no_check(target);
  const auto fail = [&]() {
    pieces->remove(target);
    return TW_E_FAIL;
  };
  TAG_LIST sides;
  QZ_knit_pattern_t pattern{};
  int problems = 0;
  const int prepared = TWSMPrepareKnitAcrossMarkedEdges(*pieces, *morePieces, &sides, &pattern, &problems);
  TWKernelArray<QZ_tag_t> edges1(pattern.edges_1), edges2(pattern.edges_2);
  if (prepared < 0 || problems > 0) return fail();
  // The knit takes away only faces whose geometry was detached, and only those have edges in the
  // pattern: a side face without would survive the knit and fail the check below, so the
  // whole-body knit is not worth trying.
  std::set<int> paired;
  for (int i = 0; i < pattern.n_pairs; ++i) paired.insert({pattern.edges_1[i], pattern.edges_2[i]});
  for (int side : sides.to_vector()) {
    TAG_LIST edges;
    if (!query_topology(side, TWEdgeClass, &edges)) return fail();
    bool inPattern = false;
    for (int e : edges.to_vector()) inPattern = inPattern || paired.count(e) > 0;
    if (!inPattern) return fail();
  }
  std::set<int> beside;
  if (!FacesBesideCuts(sides, &beside)) return fail();
  const QZ_BODY_apply_knit_pattern_o_t applyOptions{2, 18070, 1, 1};
  QZ_BODY_knit_r_t knit{};
  const int err = QZ_BODY_apply_knit_pattern(target, &pattern, &applyOptions, &knit);
  TWKernelArray<QZ_tag_t> knitProblems(knit.problems);
  if (err || knit.n_problems > 0 || knit.status != QZ_knit_status_ok_c) return fail();
  for (int s : sides.to_vector())
    if (TWEntityExists(s)) return fail();
  int ok = 1;
  if (TWSMCheckSheetOrientation(target, &ok) < 0 || !ok) return fail();
  if (MergeSideFacesAcrossSeams(beside) != TW_OK) return fail();
  return mark.Commit() == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}

namespace {

// The side faces to join, pair by pair: on the partner's side (targets) and on the detached
// piece's side (tools). A mark whose partner is gone falls back on an edge of the base or a bend
// piece that covers the marked edge collinearly. 0, or 0x80004005.
int CollectSidePairs(int base, TAG_LIST *bendPieces, TAG_LIST *detachedPieces, std::vector<int> *targets,
                     std::vector<int> *tools) {
  for (int piece : detachedPieces->to_vector()) {
    // Edges the cut left split in two are joined again before their marks are read.
    if (QZ_TOPOL_delete_redundant(piece)) return TW_E_FAIL;
    std::vector<TWSMEdgeMark> marks;
    if (TWSMReadEdgeMarks(piece, &marks)) return TW_E_FAIL;
    for (const TWSMEdgeMark &m : marks) {
      int partner = 0;
      for (int candidate : m.ints)
        if (TWEntityExists(candidate)) {
          partner = candidate;
          break;
        }
      if (!partner) {
        int found = 0;
        if (TWSMFindCollinearCoveringEdge(m.owner, base, *bendPieces, &found)) continue;
        partner = found;
      }
      CutSide own, other;
      const Read r = CutSideOf(m.owner, &own), p = CutSideOf(partner, &other);
      if (r == Read::Failed || p == Read::Failed || r == Read::Gone || p == Read::Gone) return TW_E_FAIL;
      if (r != Read::Found || p != Read::Found || own.layer != other.layer) continue;
      if (TWSMMatchEdgePrecisionsAlongLoops(other.side, own.side, other.edge, own.edge) < 0) return TW_E_FAIL;
      targets->push_back(other.side);
      tools->push_back(own.side);
    }
  }
  return TW_OK;
}

// The unite of side joins, on face or body boolean options alike.
template <typename Options>
void SetSideJoin(Options *options, int keepFlag, double reach) {
  options->function = QZ_boolean_unite_c;
  options->fence = QZ_boolean_fence_none_c;
  options->check_fa = QZ_boolean_check_fa_yes_c;
  options->default_tol = reach;
  options->merge_imprinted = QZ_LOGICAL_true;
  if (keepFlag) options->selective_merge = QZ_LOGICAL_true;
}

QZ_FACE_boolean_o_t SideJoinOptions(int keepFlag, double reach) {
  QZ_FACE_boolean_o_t options{};
  options.o_t_version = 16;
  SetSideJoin(&options, keepFlag, reach);
  options.tracking = QZ_LOGICAL_true;
  return options;
}

// Faces that earlier joins replaced, each filed under the face it first stood for.
class ReplacedFaces {
 public:
  // The face standing for the face now: the replacement nearest its middle.
  int Current(int face) const {
    const auto r = replaced_.find(face);
    if (r == replaced_.end() || r->second.size() < 2)
      return r == replaced_.end() || r->second.empty() ? face : r->second.front();
    double mid[3], normal[3];
    if (TWGetFaceMidPointAndNormal(face, mid, normal)) return r->second.front();
    const QZ_VECTOR_t at{{mid[0], mid[1], mid[2]}};
    int best = r->second.front();
    double nearest = DBL_MAX;
    for (int f : r->second) {
      QZ_range_r_t range{};
      if (QZ_TOPOL_range_vector(f, &at, nullptr, &range) == 0 && range.result == QZ_range_result_found_c &&
          range.distance < nearest) {
        nearest = range.distance;
        best = f;
      }
    }
    return best;
  }

  void Record(const QZ_TOPOL_track_r_t &tracking) {
    for (int r = 0; r < tracking.n_track_records; ++r) {
      const QZ_TOPOL_track_record_t &record = tracking.track_records[r];
      for (int k = 0; k < record.n_original_topols; ++k) {
        if (record.original_classes && record.original_classes[k] != QZ_CLASS_face) continue;
        std::vector<int> &into = replaced_[record.original_topols[k]];
        for (int j = 0; j < record.n_product_topols; ++j) into.push_back(record.product_topols[j]);
      }
    }
    // A replacement replaced again is filed under the face it first stood for.
    for (auto &[face, products] : replaced_) {
      std::vector<int> flat;
      for (int f : products) {
        const auto again = replaced_.find(f);
        if (again != replaced_.end() && again->first != face && !again->second.empty())
          flat.insert(flat.end(), again->second.begin(), again->second.end());
        else flat.push_back(f);
      }
      products = flat;
    }
  }

 private:
  std::map<int, std::vector<int>> replaced_;
};

// Takes out of the pair lists the pairs of the next join, as faces of the receiving body and of
// the one piece joined to it. Moved pieces are joined to one another before they join the base:
// a join rebuilds the whole receiving body, and the base (often most of the part) then takes one
// join per run of touching pieces instead of one per piece.
void TakeNextJoin(int base, const ReplacedFaces &replaced, std::vector<int> *targets, std::vector<int> *tools,
                  std::vector<int> *baseFaces, std::vector<int> *toolFaces) {
  int into = base;
  for (std::size_t i = 0; i < targets->size() && into == base; ++i) {
    const int bodyA = BodyOfFace(replaced.Current((*targets)[i])), bodyB = BodyOfFace(replaced.Current((*tools)[i]));
    if (bodyA && bodyB && bodyA != base && bodyB != base && bodyA != bodyB) into = bodyA;
  }
  int partnerPiece = 0;
  for (std::size_t i = 0; i < targets->size();) {
    const int a = replaced.Current((*targets)[i]), b = replaced.Current((*tools)[i]);
    const int bodyA = BodyOfFace(a), bodyB = BodyOfFace(b);
    const bool forward = bodyA == into && bodyB != into && bodyB != base && (!partnerPiece || bodyB == partnerPiece);
    const bool backward = bodyB == into && bodyA != into && bodyA != base && (!partnerPiece || bodyA == partnerPiece);
    if (!forward && !backward) {
      ++i;
      continue;
    }
    if (!partnerPiece) partnerPiece = forward ? bodyB : bodyA;
    baseFaces->push_back(forward ? a : b);
    toolFaces->push_back(forward ? b : a);
    targets->erase(targets->begin() + static_cast<std::ptrdiff_t>(i));
    tools->erase(tools->begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// One join of the faces of the receiving body with the piece's: glued along the paired side
// faces first, and in full when that does not come out as one body. The faces it replaced are
// recorded. False when the faces of a side cannot be merged or neither join gives one body.
bool JoinAtSides(std::vector<int> *baseFaces, std::vector<int> *toolFaces, QZ_FACE_boolean_o_t *options,
                 ReplacedFaces *replaced) {
  const double reach = options->default_tol;
  for (std::vector<int> *several : {baseFaces, toolFaces}) {
    if (baseFaces->size() == toolFaces->size() || several->size() < 2) continue;
    TAG_LIST merged;
    for (int f : *several) merged.add(f);
    if (TWSMMergeFacesAcrossSingleCommonEdge(&merged) < 0) return false;
    *several = merged.to_vector();
  }
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  // The pieces meet only at the paired side faces, so the join first runs glued along them,
  // which leaves out the intersection of every other face pair.
  const std::vector<QZ_boolean_match_region_t> regions = SidePairRegions(*baseFaces, *toolFaces, reach);
  const QZ_boolean_matched_region_t glue{1, static_cast<int>(regions.size()), regions.data(), QZ_LOGICAL_false, 0.0,
                                         QZ_boolean_match_style_basic_c};
  const auto join = [&](const QZ_boolean_matched_region_t *matched) {
    options->matched_region = matched;
    const int err = TW_QZ_FACE_boolean_2(static_cast<int>(baseFaces->size()), baseFaces->data(),
                                         static_cast<int>(toolFaces->size()), toolFaces->data(), options,
                                         tracking.Out(), results.Out());
    return err == QZ_ERROR_no_errors && results->result != QZ_boolean_result_failed_c && results->n_bodies == 1;
  };
  if (!join(&glue) && !join(nullptr)) return false;
  replaced->Record(*tracking);
  return true;
}

// Whether the paired side faces tie every piece to the base, through one another.
bool PairsTieAllPieces(int base, const std::vector<int> &targets, const std::vector<int> &tools, int pieces) {
  std::map<int, int> root;
  const std::function<int(int)> find = [&](int body) {
    auto at = root.try_emplace(body, body).first;
    return at->second == body ? body : at->second = find(at->second);
  };
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const int a = BodyOfFace(targets[i]), b = BodyOfFace(tools[i]);
    if (!a || !b || a == b) return false;
    root[find(a)] = find(b);
  }
  if (static_cast<int>(root.size()) != pieces + 1 || !root.count(base)) return false;
  const int tied = find(base);
  return std::all_of(root.begin(), root.end(), [&](const auto &entry) { return find(entry.first) == tied; });
}

// Every piece joined to the base in one union glued along all paired side faces: the base is
// rebuilt once, not once per run of touching pieces. The cut pieces go in ahead of the developed
// ones, as in the joins one at a time. False when the union is refused or does not come out as
// one solid; the model is then as it was.
bool JoinAllAtOnce(int base, const TAG_LIST &bendPieces, const TAG_LIST &detachedPieces,
                   const std::vector<int> &targets, const std::vector<int> &tools, int keepFlag, double reach) {
  if (!PairsTieAllPieces(base, targets, tools, bendPieces.valid_count() + detachedPieces.valid_count()))
    return false;
  std::vector<int> bodies;
  for (const TAG_LIST *list : {&bendPieces, &detachedPieces})
    for (int piece : list->to_vector())
      if (piece != base) bodies.push_back(piece);
  const std::vector<QZ_boolean_match_region_t> regions = SidePairRegions(targets, tools, reach);
  const QZ_boolean_matched_region_t glue{1, static_cast<int>(regions.size()), regions.data(), QZ_LOGICAL_false, 0.0,
                                         QZ_boolean_match_style_basic_c};
  QZ_BODY_boolean_o_t options{};
  if (QZ_BODY_boolean_o_m(&options)) return false;
  SetSideJoin(&options, keepFlag, reach);
  options.allow_disjoint = QZ_LOGICAL_false;
  options.matched_region = &glue;
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(base);
  if (!mark.Valid()) return false;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const int err = QZ_BODY_boolean_2(base, static_cast<int>(bodies.size()), bodies.data(), &options, nullptr,
                                    results.Out());
  if (err == QZ_ERROR_no_errors && results->result == QZ_boolean_result_success_c && results->n_bodies == 1 &&
      results->bodies[0] == base && SolidLumps(base) == 1)
    return mark.Commit() == QZ_ERROR_no_errors;
  (void)mark.GoBack();  // a refused union changed nothing; a union of several solids is undone
  return false;
}

}  // namespace

int TWSMPlanarFreeFormFacesToPlanes(int piece) {
  if (!TWLibraryShortcutsOn()) return 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(piece, &n, faces.out())) return 0;
  std::vector<QZ_tag_t> freeForm;
  for (int i = 0; i < n; ++i) {
    QZ_tag_t surface = 0;
    QZ_class_t klass = 0;
    if (QZ_FACE_ask_surf(faces[i], &surface) || !surface || QZ_ENTITY_ask_class(surface, &klass)) return 0;
    if (klass == QZ_CLASS_bsurf || klass == QZ_CLASS_swept) freeForm.push_back(faces[i]);
  }
  if (freeForm.empty()) return 0;
  const QZ_FACE_simplify_geom_o_t options{.o_t_version = 1, .flag = QZ_LOGICAL_false};
  int changed = 0;
  if (QZ_FACE_simplify_geom(static_cast<int>(freeForm.size()), freeForm.data(), &options, &changed, nullptr))
    return 0;
  if (changed > 0) TWNoteLibraryShortcutTaken(TWLibraryShortcut::DevelopedFacesAsPlanes);
  return changed;
}

int TWSMUniteUnfoldedPiecesByFaces(int *base, TAG_LIST *bendPieces, TAG_LIST *detachedPieces, int keepFlag) {
  if (!base || !bendPieces || !detachedPieces) return TW_E_FAIL;
  // A developed helical bend end is flat: its free-form faces go onto their planes before the
  // union, which otherwise intersects every face with those surfaces point by point (minutes
  // for a tray whose corners carry patches).
  for (const TAG_LIST *list : {bendPieces, detachedPieces})
    for (int piece : list->to_vector())
      if (piece != *base) (void)TWSMPlanarFreeFormFacesToPlanes(piece);  // the union decides the rest
  if (!MoveIntoPartition(*base, bendPieces, detachedPieces)) return TW_E_FAIL;
  // Every failure below goes back to this mark.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(*base);
  if (!mark.Valid()) return TW_E_FAIL;
  std::vector<int> targets, tools;
  if (CollectSidePairs(*base, bendPieces, detachedPieces, &targets, &tools)) return TW_E_FAIL;
  NoMergeMarks marks;
  {
    std::vector<int> bodies{*base};
    for (TAG_LIST *list : {bendPieces, detachedPieces})
      for (int piece : list->to_vector()) bodies.push_back(piece);
    std::set<int> cutFaces(targets.begin(), targets.end());
    cutFaces.insert(tools.begin(), tools.end());
    if (!marks.Place(bodies, cutFaces)) return TW_E_FAIL;
  }
  double reach = 0;
  std::vector<int> joined;
  for (const TAG_LIST *list : {bendPieces, detachedPieces})
    for (int piece : list->to_vector()) joined.push_back(piece);
  if (TWSMFoldSafeReach(joined, &reach)) return TW_E_FAIL;
  if (JoinAllAtOnce(*base, *bendPieces, *detachedPieces, targets, tools, keepFlag, reach))
    return marks.Lift(*base) && mark.Commit() == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
  QZ_FACE_boolean_o_t options = SideJoinOptions(keepFlag, reach);
  ReplacedFaces replaced;
  const int expected = bendPieces->valid_count() + detachedPieces->valid_count();
  int steps = 0;
  for (;;) {
    std::vector<int> baseFaces, toolFaces;
    TakeNextJoin(*base, replaced, &targets, &tools, &baseFaces, &toolFaces);
    if (baseFaces.empty() || toolFaces.empty()) break;
    if (!JoinAtSides(&baseFaces, &toolFaces, &options, &replaced)) return TW_E_FAIL;
    ++steps;
  }
  if (steps != expected || !marks.Lift(*base)) return TW_E_FAIL;
  return mark.Commit() == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}
