/*
 * Kernel work on whole bodies: changing a body's type (sheet to solid, sheet to wire, one solid
 * swapped for another) and answering topology questions about it. Most functions first ask the
 * body's type or topology, act on what they find, and stop at the first kernel error, so a failure
 * can leave a body partly changed. The type conversions ask the type again after the change,
 * because the kernel decides what the body has become. Functions here do not share state; arrays
 * from the kernel are held in local TWKernelArray objects. Zero means success in most int results,
 * but the sheet-to-wire conversion and the bool functions differ.
 */
#include "featurecore/whole_body_operations.h"

#include <qz/qz.h>
#include <qz/qz_repair.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "diagnostics/services.h"

// Three stages: read the type, fill void regions if it is a sheet, then read the type once more to
// choose the result. A body that is not a sheet skips the middle stage, so one that arrives as a
// general body still gets the general-body answer.
int TWConvertClosedSheetToSolid(int body, int *code) {
  int type = QZ_BODY_type_minimum_c;
  int err = QZ_BODY_ask_type(body, &type);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
    return err;
  }
  if (type == QZ_BODY_type_sheet_c) {
    int n = 0;
    TWKernelArray<QZ_tag_t> regions;
    // The number of regions tells open from closed. An open sheet has only the outside region, so
    // n is 1 and the loop below never runs. A closed sheet has n = 2, and regions[1] is the space
    // it encloses.
    err = QZ_BODY_ask_regions(body, &n, regions.out());
    if (err) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
      return err;
    }
    // The kernel lists the unbounded outside region first; it can never be made solid.
    for (int i = 1; n >= 2 && i < n && type != QZ_BODY_type_solid_c; ++i) {
      QZ_logical_t solid = QZ_LOGICAL_false;
      err = QZ_REGION_is_solid(regions[i], &solid);
      if (err) {
        TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
        return err;
      }
      // A region that is already solid needs no change; the search goes on with the next one.
      if (solid) continue;
      err = QZ_REGION_make_solid(regions[i]);
      // The type is read again after each filled region because it controls the loop: once the
      // body counts as solid, the remaining regions are left as they are.
      if (!err) err = QZ_BODY_ask_type(body, &type);
      if (err) {
        TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
        return err;
      }
    }
  }
  err = QZ_BODY_ask_type(body, &type);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
    return err;
  }
  // code may be null, in which case the caller learns of the general body from the return value
  // alone. The body keeps the regions already made solid; nothing is undone here.
  if (type == QZ_BODY_type_general_c) {
    if (code) *code = kTWGeneralBodyCode;
    return TW_REBUILD_NOT_ONE_BODY;
  }
  return 0;
}

// Looks for vertices with a single edge. In a chain of three edges the four vertices have 1, 2, 2
// and 1 edges, so the first and last are the ends; in a closed ring each vertex has 2 and open
// stays 0.
int TWisOpenWire(int body, int *open, int *firstEnd, int *secondEnd) {
  *open = 0;
  int type = 0;
  int err = QZ_BODY_ask_type(body, &type);
  if (err) return err;
  // This return comes before the end outputs are cleared, so for a sheet firstEnd and secondEnd
  // keep whatever the caller had in them.
  if (type == QZ_BODY_type_sheet_c) return 0;
  if (type != QZ_BODY_type_wire_c) return TW_BODY_CHECK_FAULTS;
  // Ends are reported only when both pointers are given; with just one, that pointer is neither
  // cleared nor filled.
  const bool wantEnds = firstEnd && secondEnd;
  if (wantEnds) *firstEnd = *secondEnd = 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> vertices;
  err = QZ_BODY_ask_vertices(body, &n, vertices.out());
  if (err) return err;
  int ends = 0;
  for (int i = 0; i < n; ++i) {
    int nEdges = 0;
    TWKernelArray<QZ_tag_t> atVertex;
    err = QZ_VERTEX_ask_oriented_edges(vertices[i], &nEdges, atVertex.out(), nullptr);
    if (err) return err;
    if (nEdges != 1) continue;
    // A closed edge starts and ends at its one vertex: that is no free end.
    QZ_tag_t onEdge[2] = {0, 0};
    if ((err = QZ_EDGE_ask_vertices(atVertex[0], onEdge))) return err;
    if (onEdge[0] == onEdge[1]) continue;
    *open = 1;
    // Without ends to report, one free vertex settles the answer and the other vertices need not
    // be asked.
    if (!wantEnds) break;
    if (ends == 0)
      *firstEnd = vertices[i];
    else if (ends == 1)
      *secondEnd = vertices[i];
    // A branching wire can have more than two free ends. Those after the second are counted but
    // not stored, so the outputs hold the first two in the kernel's vertex order.
    ++ends;
  }
  return 0;
}

bool TWCreateTransformsToFrameAxis(double ox, double oy, double oz, double dx, double dy, double dz, int *to,
                                   int *back) {
  QZ_tag_t minus = 0, plus = 0, rotate = 0, unrotate = 0;
  // Shared failure exit: it removes whichever result transform was made and clears both outputs.
  // It reads *to and *back, so it may run only after they have been set to 0 below.
  auto fail = [&]() {
    TWPrintMessage("Could not create transform");
    QZ_tag_t made[] = {*to, *back};
    for (QZ_tag_t t : made)
      if (t) TWDeleteScratch(t);
    *to = *back = 0;
    return false;
  };
  // The two translations are exact opposites: one brings the frame's origin to the world origin,
  // the other takes it back.
  const QZ_VECTOR_t negative{{-ox, -oy, -oz}}, positive{{ox, oy, oz}}, origin{{0, 0, 0}};
  bool ok = QZ_TRANSF_create_translation(&negative, &minus) == 0 && QZ_TRANSF_create_translation(&positive, &plus) == 0;
  QZ_VECTOR_t axis{{1, 0, 0}};
  double angle = 0.0;
  const double x = std::fabs(dz);  // |direction . z|
  if (std::fabs(x - 1.0) >= tw::kParallelTolerance) {
    angle = std::acos(x);
    const double d[3] = {dx, dy, dz}, z[3] = {0, 0, 1};
    double c[3];
    TWCrossProductXYZ(c, d, z);
    const QZ_VECTOR_t cv{{c[0], c[1], c[2]}};
    // A cross product of two unit vectors is shorter than 1 unless they are perpendicular, so it
    // is scaled to unit length before it serves as a rotation axis.
    ok = ok && QZ_VECTOR_normalise(&cv, &axis) == 0;
  }
  // Both rotations use the same axis with opposite angles, so one undoes the other. In the
  // parallel case the angle is 0 and the x axis is only a placeholder.
  ok = ok && QZ_TRANSF_create_rotation(&origin, &axis, angle, &rotate) == 0 &&
       QZ_TRANSF_create_rotation(&origin, &axis, -angle, &unrotate) == 0;
  *to = *back = 0;
  // Order matters: "to" moves first and turns second, and "back" undoes these steps in reverse.
  // The frame origin (5, 0, 0) goes to (0, 0, 0) and stays there through the turn; on the way back
  // the turn leaves it at zero and the move restores (5, 0, 0).
  ok = ok && QZ_TRANSF_transform(minus, rotate, to) == 0 && QZ_TRANSF_transform(unrotate, plus, back) == 0;
  bool deleted = true;
  for (QZ_tag_t t : {minus, plus, rotate, unrotate})
    if (t && QZ_ENTITY_delete(1, &t) != 0) deleted = false;
  if (!ok) return fail();
  return deleted;
}

// Finds the loop by way of the edge's fins, since a fin belongs to one loop and a loop to one
// face. It then walks that loop's ring of fins and collects the edge of each.
int TWGetLoopEdgesOfEdgeOnFace(int edge, int face, TAG_LIST *edges) {
  QZ_tag_t first = 0, second = 0;
  if (QZ_EDGE_ask_first_fin(edge, &first) != 0 || QZ_FIN_ask_next_of_edge(first, &second) != 0) return TW_E_FAIL;
  QZ_tag_t loop = 0;
  for (QZ_tag_t fin : {first, second}) {
    QZ_tag_t l = 0, f = 0;
    if (QZ_FIN_ask_loop(fin, &l) != 0) {
      TWPrintMessage("failed in QZ_FIN_ask_loop %s: %d\n", __FILE__, __LINE__);
      return TW_E_FAIL;
    }
    if (QZ_LOOP_ask_face(l, &f) != 0) {
      TWPrintMessage("failed in QZ_LOOP_ask_face %s: %d\n", __FILE__, __LINE__);
      return TW_E_FAIL;
    }
    // The first fin whose loop lies on the face wins. If both fins are on this face but in
    // different loops, only the first fin's loop is collected.
    if (f == face) {
      loop = l;
      break;
    }
  }
  // An edge that does not touch the face through either fin is no error: the result is 0 and the
  // list is left as it was.
  if (loop == 0) return 0;
  QZ_tag_t start = 0;
  if (QZ_LOOP_ask_first_fin(loop, &start) != 0) {
    TWPrintMessage("failed in QZ_LOOP_ask_first_fin %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  QZ_tag_t fin = start;
  // The ring is closed, so the walk ends on returning to the starting fin. The test comes last
  // because fin equals start at the outset; a loop of one edge is thus still added once.
  do {
    QZ_tag_t e = 0;
    if (QZ_FIN_ask_edge(fin, &e) != 0) {
      TWPrintMessage("failed in QZ_FIN_ask_edge %s: %d\n", __FILE__, __LINE__);
      return TW_E_FAIL;
    }
    edges->add(e);
    if (QZ_FIN_ask_next_in_loop(fin, &fin) != 0) return TW_E_FAIL;
  } while (fin != start);
  return 0;
}

// The order of the two tests matters, since the second sees the result of the first. With result
// 0, error code 0 and flag 1, the result becomes TW_E_FAIL, which is negative, and the error code
// then becomes 948. With result 0 and error code 5, the result becomes TW_E_FAIL and the 5 is
// kept.
void TWCombineStatusCodes(int *result, int *errorCode, int *flag) {
  if (*result >= 0 && (*errorCode != 0 || *flag != 0)) *result = TW_E_FAIL;
  if (*result < 0 && *errorCode == 0) *errorCode = 948;
}

// Each path returns 1, so the return value does not show whether the conversion worked. A caller
// that depends on the outcome has to ask the body's type afterwards.
int TWConvertSheetToWireBody(int body) {
  int type = 0;
  if (QZ_BODY_ask_type(body, &type) != 0) {
    TWPrintMessage("Could not get body type");
    return 1;
  }
  if (type == QZ_BODY_type_wire_c) return 1;
  if (type != QZ_BODY_type_sheet_c) {
    TWPrintMessage("Invalid body type");
    return 1;
  }
  TAG_LIST faces;
  if (!query_topology(body, QZ_CLASS_face, &faces)) {
    TWPrintMessage("Error getting faces from sheet");
    return 1;
  }
  // A face whose going would part the sheet waits until its neighbours have gone.
  const std::vector<int> all = faces.to_vector();
  if (TWDeleteSheetFacesInPasses(static_cast<int>(all.size()), all.data()) != 0) {
    TWPrintMessage("Error deleting faces from sheet");
    return 1;
  }
  if (QZ_BODY_ask_type(body, &type) != 0 || type != QZ_BODY_type_wire_c) TWPrintMessage("Body is not wire type");
  return 1;
}

// Faces that already have a surface are left alone, so a second run handles only those still
// without one. An error ends the loop, and surfaces attached before it stay attached.
int TWAttachMissingFaceSurfaces(int body) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  int err = QZ_BODY_ask_faces(body, &n, faces.out());
  if (err) return err;
  for (int i = 0; i < n; ++i) {
    QZ_tag_t surf = 0;
    err = QZ_FACE_ask_surf(faces[i], &surf);
    if (err) return err;
    if (surf) continue;
    // A face made from a wire waits for its surface: the plane of its loop, or one fitted to it.
    int check = 0;
    err = QZ_FACE_attach_surf_fitting(faces[i], QZ_LOGICAL_true, &check);
    if (err) return err;
    // The kernel call can succeed and yet report a failed check on the face, so the check result
    // is tested apart from the error code.
    if (check == QZ_local_check_failed_c) return TW_E_FAIL;
  }
  return 0;
}

// Loops are listed once, before any is deleted. On an error the function returns before writing
// *deleted, although some loops may already be gone.
int TWDeleteHoleLoopsFromSheetBody(int body, bool *deleted) {
  int n = 0;
  TWKernelArray<QZ_tag_t> loops;
  int err = QZ_BODY_ask_loops(body, &n, loops.out());
  if (err) return err;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    if (!loops[i]) continue;
    int type = 0;
    err = QZ_LOOP_ask_type(loops[i], &type);
    if (err) return err;
    // Loops the kernel calls only likely inner are treated as holes too; every other loop type is
    // kept.
    if (type != QZ_LOOP_type_inner_c && type != QZ_LOOP_type_likely_inner_c) continue;
    err = QZ_LOOP_delete_from_sheet_body(loops[i]);
    if (err == QZ_ERROR_not_in_sheet) continue;  // the kernel keeps this one: not a failure
    if (err) return err;
    any = true;
  }
  if (deleted) *deleted = any;
  return 0;
}

// Until the region is made void, each step only reads the model, so a false from these early
// checks leaves both bodies unchanged. The later steps alter it.
bool TWCombineBodyIntoVoidRegion(int generalBody, int *body) {
  if (!body || !*body) return false;
  int nFaces = 0, nRegions = 0;
  TWKernelArray<QZ_tag_t> faces, regions;
  // The face list must be taken before the bodies are combined. Afterwards generalBody also holds
  // the incoming faces, and the delete below must remove only the old ones.
  if (QZ_BODY_ask_faces(generalBody, &nFaces, faces.out()) != 0) {
    TWPrintMessage("QZ_BODY_ask_faces");
    return false;
  }
  if (QZ_BODY_ask_regions(generalBody, &nRegions, regions.out()) != 0) {
    TWPrintMessage("QZ_BODY_ask_regions");
    return false;
  }
  // Exactly two regions are accepted, the outside and one solid. A solid with an inner void has
  // three and is refused.
  if (nRegions != 2) {
    TWPrintMessage("Can not handle more than two regions ");
    return false;
  }
  QZ_tag_t solidRegion = 0;
  for (int i = 0; i < nRegions && !solidRegion; ++i) {
    QZ_logical_t solid = QZ_LOGICAL_false;
    if (QZ_REGION_is_solid(regions[i], &solid) != 0) {
      TWPrintMessage("QZ_REGION_is_solid");
      return false;
    }
    if (solid) solidRegion = regions[i];
  }
  if (!solidRegion) {
    TWPrintMessage("Unable to find a void region in the original solid ");
    return false;
  }
  if (QZ_REGION_make_void(solidRegion) != 0) return false;
  // The incoming body becomes part of generalBody here and no longer exists by itself. *body is
  // set to 0 only at full success, so after a later failure it still holds the old tag, which must
  // not be used.
  if (QZ_REGION_combine_bodies(solidRegion, 1, body) != 0) {
    TWPrintMessage("QZ_REGION_combine_bodies");
    return false;
  }
  int type = 0;
  if (QZ_BODY_ask_type(generalBody, &type) != 0) {
    TWPrintMessage(" QZ_BODY_ask_type");
    return false;
  }
  if (type != QZ_BODY_type_general_c) {
    TWPrintMessage("Not a general body");
    return false;
  }
  // With the old faces gone, the space between the old boundary and the new body joins the
  // outside, and only the incoming body's faces remain.
  if (QZ_FACE_delete_from_gen_body(nFaces, faces.get()) != 0) {
    TWPrintMessage(" QZ_FACE_delete_from_gen_body");
    return false;
  }
  int nBodies = 0;
  TWKernelArray<QZ_tag_t> bodies;
  if (QZ_BODY_make_manifold_bodies(generalBody, &nBodies, bodies.out()) != 0) {
    TWPrintMessage("QZ_BODY_make_manifold_bodies");
    return false;
  }
  if (nBodies != 1) {
    TWPrintMessage("replacing is resulting in multiple manifold bodies");
    return false;
  }
  // Callers keep using the generalBody tag, so the single remaining body must be the one that
  // carries it.
  if (bodies[0] != generalBody) {
    TWPrintMessage("Original body is not part of the manifold bodies ");
    return false;
  }
  TW_BODY_save_to_file(generalBody, "aftr");
  if (QZ_BODY_ask_type(generalBody, &type) != 0) {
    TWPrintMessage(" QZ_BODY_ask_type");
    return false;
  }
  if (type != QZ_BODY_type_solid_c) {
    TWPrintMessage("The resulting body is not a solid body???");
    return false;
  }
  *body = 0;
  return true;
}

// Collects candidates for each position in up to three steps, from a containment test through a
// nearest-entity search to a local range search, then keeps the entities common to all positions.
// Finds are added to out without clearing it, and the final test counts what out already held.
int TWFindEntitiesAtPositions(int body, int count, const double (*positions)[3], int wanted, TAG_LIST *out) {
  if (!positions || !out || count <= 0) return TW_BODY_CHECK_FAULTS;
  constexpr int kNoEntityThere = 914;
  std::vector<TAG_LIST> candidates(count);
  std::vector<int> entities;  // every entity of the wanted class, asked for once when first needed
  bool haveAll = false;
  auto classOf = [](QZ_tag_t e) {
    QZ_class_t k = 0;
    return QZ_ENTITY_ask_class(e, &k) == 0 ? k : 0;
  };
  for (int i = 0; i < count; ++i) {
    const QZ_VECTOR_t at{{positions[i][0], positions[i][1], positions[i][2]}};
    int containment = 0;
    QZ_tag_t holder = 0;
    // Containment names just one holder. A point on a vertex may be answered with that vertex when
    // edges are wanted, so a holder of another class sends the position on to the range searches.
    if (QZ_BODY_contains_vector(body, &at, &containment, &holder) == 0 && containment == QZ_containment_on_c &&
        holder && classOf(holder) == wanted) {
      candidates[i].add(holder);
      continue;
    }
    if (!haveAll) {
      entities = TWTopologyOf(body, wanted);  // a failed query leaves none: nothing is found
      haveAll = true;
    }
    const QZ_range_o_t options = TWNearestRangeOptions();
    QZ_range_r_t range{};
    bool local = true;
    if (!entities.empty() &&
        QZ_TOPOL_range_array_vector(static_cast<int>(entities.size()), entities.data(), &at, &options, &range) == 0 &&
        range.result == QZ_range_result_found_c) {
      if (range.distance > tw::kPointTolerance) {
        local = false;  // the nearest one is too far: nothing there
      } else if (classOf(range.end[0].entity) == wanted) {
        candidates[i].add(range.end[0].entity);
        local = false;
      }
    }
    // Still true when there was nothing to search, the range call failed or found nothing, or the
    // nearest entity was of another class.
    if (local) {
      QZ_range_o_t localOptions = TWNearestRangeOptions();
      localOptions.o_t_version = 3;
      localOptions.bound_type = QZ_range_bound_none_c;
      int n = 0;
      TWKernelArray<QZ_range_r_t> ranges;
      const int err = QZ_TOPOL_range_local_vector(body, &at, &localOptions, &n, ranges.out());
      if (err) return err;
      // The loop stops at the first distance above the tolerance, so it relies on the results
      // coming nearest first.
      for (int k = 0; k < n && ranges[k].distance <= tw::kPointTolerance; ++k) {
        const QZ_tag_t e = ranges[k].end[0].entity;
        int owner = 0;
        if (classOf(e) == wanted && TWGetOwningBody(e, &owner) == 0 && owner == body) candidates[i].add(e);
      }
    }
    // One position without a candidate already makes the common set empty, so the remaining
    // positions are not searched.
    if (candidates[i].valid_count() == 0) return kNoEntityThere;
  }
  // Only the first position's candidates need checking, since a common entity must be among them.
  // With {a, b} at the first position and {b, c} at the second, only b is added.
  for (int k = 0; k < candidates[0].count(); ++k) {
    const int e = candidates[0][k];
    if (!e) continue;
    bool everywhere = true;
    for (int i = 1; i < count && everywhere; ++i) everywhere = candidates[i].find(e) >= 0;
    if (everywhere) out->add(e);
  }
  return out->valid_count() == 0 ? kNoEntityThere : 0;
}

int TWDeleteListOfKernelTagLists(int /*list*/) {
  // This kernel has no list entities, so there is no list to count or delete.
  TWPrintMessage("Could not get number of surviving facesets");
  return 0;
}

// Picks the kernel's enquiry for the entity's class and calls it once at the end, so a new class
// needs only one more case.
int KrMGetBodyFromEntity(int entity) {
  QZ_class_t cls = 0;
  if (QZ_ENTITY_ask_class(entity, &cls)) return 0;
  QZ_error_t (*ask)(QZ_tag_t, QZ_tag_t *) = nullptr;
  switch (cls) {
    case QZ_CLASS_face: ask = QZ_FACE_ask_body; break;
    case QZ_CLASS_edge: ask = QZ_EDGE_ask_body; break;
    case QZ_CLASS_vertex: ask = QZ_VERTEX_ask_body; break;
    case QZ_CLASS_loop: ask = QZ_LOOP_ask_body; break;
    case QZ_CLASS_fin: ask = QZ_FIN_ask_body; break;
    case QZ_CLASS_shell: ask = QZ_SHELL_ask_body; break;
    case QZ_CLASS_region: ask = QZ_REGION_ask_body; break;
    default: return entity;
  }
  QZ_tag_t body = 0;
  return ask(entity, &body) ? 0 : body;
}
