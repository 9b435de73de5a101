// Face patterns: the faces bound a feature of the body; closed by plane faces across their open
// edges they make the feature's solid, which is placed at every transform and united with the
// body (a boss) or cut from it (a pocket) in one boolean. Open edges that no plane closes (a rib
// standing on a flange and its bend) take the feature's material and void from a copy of the
// body healed of the faces: both are placed, the material united, the void cut. The copied faces carry the attributes
// of the faces they copy, as faces split off them would.
#include "blend.h"
#include "boolean.h"
#include "explore.h"
#include "kernel_extras.h"
#include "local_ops.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <algorithm>
#include <functional>
#include <memory>

using namespace qzk;

namespace {

// The feature's solid, with the face standing for each pattern face; null when the open
// edges do not close with plane faces.
struct Feature {
  TopoDS_Solid solid;
  std::vector<TopoDS_Shape> faces;  // per pattern face
  bool boss = true;                 // the feature is material (else a void)
};

bool make_feature(const std::vector<TopoDS_Face> &faces, Feature *f) {
  TopoDS_Compound set;
  BRep_Builder b;
  b.MakeCompound(set);
  for (const TopoDS_Face &x : faces) b.Add(set, x);
  BRepBuilderAPI_Sewing sew(Precision::Confusion());
  for (const TopoDS_Face &x : faces) sew.Add(x);
  ShapeAnalysis_FreeBounds bounds(set, Precision::Confusion());
  for (Explorer w(bounds.GetClosedWires(), TopAbs_WIRE); w.More(); w.Next()) {
    BRepBuilderAPI_MakeFace cap(TopoDS::Wire(w.Current()), Standard_True);
    if (!cap.IsDone()) return false;
    sew.Add(cap.Face());
  }
  sew.Perform();
  TopoDS_Shape sewn = sew.SewedShape();
  Explorer shells(sewn, TopAbs_SHELL);
  if (!shells.More()) return false;
  const TopoDS_Shell shell = TopoDS::Shell(shells.Current());
  // Faces closing into more than one solid (a rib and its hollow each capped on its own skin)
  // are not one feature: they go the healed copy's way.
  shells.Next();
  if (shells.More()) return false;
  BRepBuilderAPI_MakeSolid ms(shell);
  if (!ms.IsDone()) return false;
  TopoDS_Solid solid = ms.Solid();
  if (!BRepLib::OrientClosedSolid(solid)) return false;
  f->solid = solid;
  for (const TopoDS_Face &x : faces) f->faces.push_back(sew.IsModified(x) ? sew.Modified(x) : x);
  // Just behind the first face (inside the body) lies the feature's material for a boss.
  gp_Pnt at;
  gp_Dir n = face_normal(faces[0], &at);
  BRepClass3d_SolidClassifier inside(solid, at.Translated(-1e-4 * gp_Vec(n)), Precision::Confusion());
  f->boss = inside.State() == TopAbs_IN;
  return true;
}

// A feature whose open edges do not close with planes (a rib standing on a flange and a bend):
// its material is the body less a copy with the feature's faces deleted and the wound healed, its
// void that healed copy less the body. Each piece keeps the images of the pattern faces it holds.
struct Pieces {
  TopoDS_Shape material, voids;  // either may hold no solid
  // The images of the pattern faces, each with the index of the face it is an image of (a face
  // the piece cuts apart has several).
  std::vector<std::pair<size_t, TopoDS_Shape>> in_material, in_voids;
};

bool holds_solid(const TopoDS_Shape &s) { return !s.IsNull() && Explorer(s, TopAbs_SOLID).More(); }

// The images of the argument's faces in the result of the cut, each with its face's index.
std::vector<std::pair<size_t, TopoDS_Shape>> images_in(BRepAlgoAPI_Cut &cut, const std::vector<TopoDS_Face> &faces) {
  TopTools_IndexedMapOfShape result;
  map_shapes(cut.Shape(), TopAbs_FACE, result);
  std::vector<std::pair<size_t, TopoDS_Shape>> out;
  for (size_t i = 0; i < faces.size(); ++i) {
    if (result.Contains(faces[i])) out.emplace_back(i, faces[i]);
    for (const TopoDS_Shape &x : cut.Modified(faces[i]))
      if (result.Contains(x)) out.emplace_back(i, x);
  }
  return out;
}

// The body healed of the faces: Null when the healing fails.
TopoDS_Shape healed_of(const TopoDS_Shape &body, const std::vector<TopoDS_Shape> &faces,
                       std::unique_ptr<BRepAlgoAPI_Defeaturing> *kept = nullptr) {
  auto heal = std::make_unique<BRepAlgoAPI_Defeaturing>();
  heal->SetShape(body);
  for (const TopoDS_Shape &f : faces) heal->AddFaceToRemove(f);
  heal->SetRunParallel(Standard_False);
  heal->SetToFillHistory(kept != nullptr);
  heal->Build();
  if (!heal->IsDone() || heal->HasErrors()) return TopoDS_Shape();
  const TopoDS_Shape healed = heal->Shape();
  if (kept) *kept = std::move(heal);
  return healed;
}

double volume_of(const TopoDS_Shape &s) {
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  return g.Mass();
}

// The faces in groups joined by shared edges.
std::vector<std::vector<TopoDS_Shape>> edge_joined_groups(const std::vector<TopoDS_Face> &faces) {
  std::vector<int> group(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) group[i] = static_cast<int>(i);
  std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
  std::vector<TopTools_IndexedMapOfShape> edges(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) map_shapes(faces[i], TopAbs_EDGE, edges[i]);
  for (size_t i = 0; i < faces.size(); ++i)
    for (size_t j = i + 1; j < faces.size(); ++j)
      for (int k = 1; k <= edges[j].Extent(); ++k)
        if (edges[i].Contains(edges[j](k))) {
          group[root(static_cast<int>(j))] = root(static_cast<int>(i));
          break;
        }
  std::vector<std::vector<TopoDS_Shape>> out;
  std::vector<int> slot(faces.size(), -1);
  for (size_t i = 0; i < faces.size(); ++i) {
    int &g = slot[root(static_cast<int>(i))];
    if (g < 0) {
      g = static_cast<int>(out.size());
      out.emplace_back();
    }
    out[g].push_back(faces[i]);
  }
  return out;
}

// The body with the faces deleted and the wounds healed. Faces in groups apart (the two skins of
// a pressed rib: the bulge on one side, the hollow on the other) are healed voids first: a group
// whose healing fills the body, then the rest on what that left. Healed all at once, the
// hollow's wound opens where the bulge's is closed and the copy misses the sheet under it.
TopoDS_Shape healed_copy(const TopoDS_Shape &body, const std::vector<TopoDS_Face> &faces) {
  const std::vector<std::vector<TopoDS_Shape>> groups = edge_joined_groups(faces);
  if (groups.size() < 2) return healed_of(body, groups.empty() ? std::vector<TopoDS_Shape>{} : groups[0]);
  const double before = volume_of(body);
  std::vector<TopoDS_Shape> fills, cuts;
  for (const std::vector<TopoDS_Shape> &g : groups) {
    const TopoDS_Shape alone = healed_of(body, g);
    if (alone.IsNull()) return alone;
    std::vector<TopoDS_Shape> &to = volume_of(alone) > before ? fills : cuts;
    to.insert(to.end(), g.begin(), g.end());
  }
  if (fills.empty() || cuts.empty()) {
    fills.insert(fills.end(), cuts.begin(), cuts.end());
    return healed_of(body, fills);
  }
  std::unique_ptr<BRepAlgoAPI_Defeaturing> first;
  const TopoDS_Shape filled = healed_of(body, fills, &first);
  if (filled.IsNull()) return filled;
  TopTools_IndexedMapOfShape left;
  map_shapes(filled, TopAbs_FACE, left);
  std::vector<TopoDS_Shape> rest;
  for (const TopoDS_Shape &f : cuts) {
    if (left.Contains(f)) rest.push_back(f);
    else
      for (const TopoDS_Shape &m : first->Modified(f))
        if (left.Contains(m)) rest.push_back(m);
  }
  if (rest.empty()) return TopoDS_Shape();
  return healed_of(filled, rest);
}

bool make_pieces(const TopoDS_Shape &body, const std::vector<TopoDS_Face> &faces, Pieces *p) {
  const TopoDS_Shape healed = healed_copy(body, faces);
  if (healed.IsNull()) return false;
  BRepAlgoAPI_Cut material(body, healed), voids(healed, body);
  if (!material.IsDone() || material.HasErrors() || !voids.IsDone() || voids.HasErrors()) return false;
  if (holds_solid(material.Shape())) {
    p->material = material.Shape();
    p->in_material = images_in(material, faces);
  }
  if (holds_solid(voids.Shape())) {
    p->voids = voids.Shape();
    p->in_voids = images_in(voids, faces);
  }
  return !p->material.IsNull() || !p->voids.IsNull();
}

struct Copy {
  std::vector<QZ_tag_t> faces;
  std::vector<size_t> sources;  // per face, the pattern face it copies
};

// The piece moved by the transform as a tool body; its images of the pattern faces carry the
// sources' attributes and join `faces`.
QZ_error_t place_piece(Session &s, const TopoDS_Shape &piece, const std::vector<std::pair<size_t, TopoDS_Shape>> &images,
                       const gp_Trsf &t, const std::vector<QZ_tag_t> &sources, QZ_tag_t *body, Copy *copy) {
  BRepBuilderAPI_Transform move(piece, t, Standard_True);
  if (!move.IsDone()) return QZ_ERROR_modelling_failure;
  *body = make_body(s, move.Shape());
  for (const auto &[source, image] : images) {
    const QZ_tag_t face = tag_in_body(s, *body, move.ModifiedShape(image));
    if (!face) return QZ_ERROR_modelling_failure;
    copy_attribs(s, sources[source], face);
    copy->faces.push_back(face);
    copy->sources.push_back(source);
  }
  return QZ_ERROR_no_errors;
}

void write_pattern(int result, const std::vector<int> &statuses, const std::vector<std::vector<QZ_tag_t>> &faces,
                   QZ_FACE_pattern_r_t *r) {
  r->result = result;
  r->n_patterns = static_cast<int>(statuses.size());
  r->patterns = nullptr;
  if (statuses.empty()) return;
  r->patterns = static_cast<QZ_FACE_pattern_entry_t *>(kernel_alloc(statuses.size() * sizeof(QZ_FACE_pattern_entry_t)));
  for (size_t i = 0; i < statuses.size(); ++i) {
    r->patterns[i].status = statuses[i];
    r->patterns[i].faces = nullptr;
    out_array(i < faces.size() ? faces[i] : std::vector<QZ_tag_t>{}, &r->patterns[i].n_faces, &r->patterns[i].faces);
  }
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_pattern(int n_faces, const QZ_tag_t *faces, int n_transfs, const QZ_tag_t *transfs,
                                      const QZ_FACE_pattern_o_t *options, QZ_FACE_pattern_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!results || n_transfs < 1 || !transfs) return QZ_ERROR_bad_argument;
    write_pattern(QZ_pattern_result_failed_c, {}, {}, results);
    TopoRef body;
    std::vector<int> idx;
    if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
    if (body.v->body_type != QZ_BODY_type_solid_c) return QZ_ERROR_bad_body_type;
    std::vector<gp_Trsf> moves;
    for (int i = 0; i < n_transfs; ++i) {
      const Slot *sl;
      if (QZ_error_t e = need(s, transfs[i], QZ_CLASS_transf, &sl)) return e;
      moves.push_back(data_of<TransfData>(sl)->trsf);
    }
    const std::vector<QZ_tag_t> sources = tags_of(body.bd->faces, idx);
    std::vector<TopoDS_Face> shapes;
    for (int f : idx) shapes.push_back(body.v->face_shapes[f]);

    const SlotTable before = s.slots;
    const std::vector<int> all_failed(n_transfs, QZ_pattern_status_failed_c);
    auto refuse = [&](const std::vector<int> &statuses) {
      s.slots = before;
      write_pattern(QZ_pattern_result_failed_c, statuses, {}, results);
      return QZ_ERROR_no_errors;
    };
    Feature feature;
    bool made = false;
    try {
      made = make_feature(shapes, &feature);
    } catch (const Standard_Failure &) {
      made = false;
    }
    // Otherwise the feature as the body less its healed copy, and that copy less the body.
    Pieces pieces;
    if (!made) {
      try {
        if (!make_pieces(body.bd->shape, shapes, &pieces)) return refuse(all_failed);
      } catch (const Standard_Failure &) {
        return refuse(all_failed);
      }
    } else if (feature.boss) {
      pieces.material = feature.solid;
      for (size_t i = 0; i < feature.faces.size(); ++i) pieces.in_material.emplace_back(i, feature.faces[i]);
    } else {
      pieces.voids = feature.solid;
      for (size_t i = 0; i < feature.faces.size(); ++i) pieces.in_voids.emplace_back(i, feature.faces[i]);
    }
    std::vector<Copy> copies(n_transfs);
    std::vector<QZ_tag_t> joined, cut;
    for (int i = 0; i < n_transfs; ++i) {
      QZ_tag_t tool = 0;
      if (!pieces.material.IsNull()) {
        if (place_piece(s, pieces.material, pieces.in_material, moves[i], sources, &tool, &copies[i]))
          return refuse(all_failed);
        joined.push_back(tool);
      }
      if (!pieces.voids.IsNull()) {
        if (place_piece(s, pieces.voids, pieces.in_voids, moves[i], sources, &tool, &copies[i]))
          return refuse(all_failed);
        cut.push_back(tool);
      }
    }
    bool fa_fa = options && options->check_fa_fa == QZ_pattern_check_fa_fa_yes_c;
    for (const auto &[tools, function] : {std::pair{joined, QZ_boolean_unite_c}, std::pair{cut, QZ_boolean_subtract_c}}) {
      if (tools.empty()) continue;
      QZ_BODY_boolean_o_t o = default_boolean_options();
      o.function = function;
      BooleanOutcome outcome;
      const QZ_error_t code = body_boolean(s, body.body, tools, o, false, &outcome);
      const BodyData *after = body_data(s, body.body);
      // A copy that does not touch the body would leave a separate lump.
      if (code || outcome.status != QZ_boolean_result_success_c || outcome.bodies.size() != 1 || !after ||
          after->view->regions.size() != 2 || !shape_is_valid(after->shape, fa_fa))
        return refuse(all_failed);
    }
    // A face that the material and the void both hold (a hollow's wall running out of the sheet
    // into the rib) is copied in two pieces: they join again across the edges they share.
    RedundantAsk joins;
    for (const Copy &c : copies)
      for (size_t a = 0; a < c.faces.size(); ++a)
        for (size_t b = a + 1; b < c.faces.size(); ++b) {
          TopoRef fa, fb;
          if (c.sources[a] != c.sources[b] || resolve(s, c.faces[a], QZ_CLASS_face, &fa) ||
              resolve(s, c.faces[b], QZ_CLASS_face, &fb) || fa.body != body.body || fb.body != body.body)
            continue;
          for (int e : fa.v->face_edges(fa.index))
            for (int f : fa.v->edge_faces(e))
              if (f == fb.index) joins.edges.push_back(fa.bd->edges[e]);
        }
    if (!joins.edges.empty()) {
      if (delete_redundant_at(s, body.body, joins)) return refuse(all_failed);
      const BodyData *after = body_data(s, body.body);
      if (!after || !shape_is_valid(after->shape, fa_fa)) return refuse(all_failed);
    }
    // A copy that left no face of its own on the body was not placed.
    std::vector<int> statuses;
    std::vector<std::vector<QZ_tag_t>> placed;
    for (const Copy &c : copies) {
      std::vector<QZ_tag_t> alive;
      for (QZ_tag_t f : c.faces) {
        TopoRef r;
        if (resolve(s, f, QZ_CLASS_face, &r) == 0 && r.body == body.body) alive.push_back(f);
      }
      statuses.push_back(alive.empty() ? QZ_pattern_status_failed_c : QZ_pattern_status_ok_c);
      placed.push_back(alive);
    }
    if (std::count(statuses.begin(), statuses.end(), QZ_pattern_status_failed_c)) return refuse(statuses);
    write_pattern(QZ_pattern_result_ok_c, statuses, placed, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_pattern_r_f(QZ_FACE_pattern_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_no_errors;
    for (int i = 0; i < results->n_patterns && results->patterns; ++i) QZ_MEMORY_free(results->patterns[i].faces);
    QZ_MEMORY_free(results->patterns);
    results->n_patterns = 0;
    results->patterns = nullptr;
    return QZ_ERROR_no_errors;
  });
}
