/*
 * The inputs of one loft are written twice in step: as a readable report and as a script that
 * receives the saved bodies, rebuilds the options and repeats the call. A small writer object
 * holds the two open streams, the base path and the section count, and its methods print the
 * clamps, derivatives and vertex matches into both files. Order matters in the script, where each
 * variable must be set before a later list names it: bodies first, then face clamps, end
 * derivatives, mappings and options, and the call last. A separate function appends the loft's
 * result to the report.
 */
#include "diagnostics/loft_problem_report.h"

#include <functional>
#include <string>

#include "diagnostics/report_files.h"

namespace {

// A face is saved by way of the whole body that owns it, so the reader needs the face's identifier
// as well to find it again in the file.
void TransmitOwner(int face, const std::string &path) {
  TWTransmitReportBody(TWReportOwningBody(face), path);
}

// The state shared by the printing methods. It borrows the two streams and does not close them;
// the report writer does that itself. The section count serves as the number of the last profile,
// to which the end conditions belong.
struct Writer {
  FILE *rep;
  FILE *lsp;
  std::string base;
  int sections;

  // The format needs exactly one %d, which takes k. Calling it twice with the same format and
  // number gives the same path, and the methods rely on this when one prints a file name that
  // another transmits to.
  std::string Path(const char *format, int k) const { return TWReportPath(base.c_str(), format, k); }
  std::string Quoted(const std::string &path) const { return TWEscapeLispString(path.c_str()); }

  // The script block of a face clamp that lists faces: its bodies and the clamp condition.
  void FaceClampScript(const TWLoftDerivative &d, bool start) {
    // The start and end sides get their own variable names, so the bodies of both can exist in the
    // script together, as stfaceclamp1 and endfaceclamp1. The files named here are not written by
    // this method; Derivative transmits them later under the same names when it reports the face
    // clamp.
    const char *which = start ? "start" : "end";
    const char *var = start ? "stfaceclamp" : "endfaceclamp";
    std::fprintf(lsp, "--- col : start reading in the %s face clamp bodies\n", which);
    for (int k = 1; k <= d.n_faces; ++k) {
      std::fprintf(lsp, "--- col: setup %d %s face clamp body \n", k, which);
      std::fprintf(lsp, "\t((redefine %s%d body) receive \"%s\")\n", var, k,
                   Quoted(Path(start ? "StFace%d.brep" : "EndFace%d.brep", k)).c_str());
      std::fprintf(lsp, "\t(%s%d check)\n\n", var, k);
    }
    std::fprintf(lsp, "--- col : set up the face clamp for the %s conditions\n", which);
    // Sets startclampcond or endclampcond, the variable that ProfileDerivative puts into its list
    // for a face clamp. The parts come in a fixed order: faces, edges, magnitudes, vertices.
    std::fprintf(lsp, "\t(setq %sclampcond\n\t\t(list\n\t\t--- col : get the clamp face tags first\n\t\t  (list\n",
                 start ? "start" : "end");
    // Face k is looked up in body k, since each clamp face was saved in a file of its own.
    for (int k = 1; k <= d.n_faces; ++k)
      std::fprintf(lsp, "\t\t     (qz_part_find_entity_by_ident (%s%d tag) 'QZ_CLASS_face %d)\n", var, k,
                   TWReportEntityIdentifier(d.faces[k - 1]));
    // The edge part is nil in the script even when the clamp has edges; their identifiers appear
    // only in the report.
    std::fprintf(lsp, "\t\t  )\n\t\t--- col : next the edge information\n\t\t  nil\n");
    std::fprintf(lsp, "\t\t--- col : next the magnitude information\n\t\t  (list\n");
    for (int k = 0; k < d.n_magnitudes && d.magnitudes; ++k) std::fprintf(lsp, "\t\t     %.16f\n", d.magnitudes[k]);
    std::fprintf(lsp, "\t\t  )\n\t\t--- col : next the vertex tags information\n\t\t  (list\n");
    // The clamp vertices lie on the profile, not on the clamp face's body. They are therefore
    // looked up in p1 for the start and in the last profile for the end, which is p4 in a loft of
    // four sections.
    for (int k = 0; k < d.n_vertices && d.vertices; ++k)
      std::fprintf(lsp, "\t\t     (qz_part_find_entity_by_ident (p%d tag) 'QZ_CLASS_vertex %d)\n",
                   start ? 1 : sections, TWReportEntityIdentifier(d.vertices[k]));
    std::fprintf(lsp, "\t\t  )\n\t\t)\n\t)\n");
  }

  // Curvature condition and clamp of one derivative, into the report and the script.
  // vertexVar names the script's clamp vertices ("sv", "ev"); null looks them up in `lookup`.
  // faceFile names the transmit file of clamp face k (from 1).
  void Derivative(const TWLoftDerivative &d, const char *vertexVar, const char *lookup,
                  const std::function<std::string(int)> &faceFile) {
    // A value that is neither constant is written as UNKNOWN to both files, so the report goes on
    // and shows that the value was not recognised.
    const char *curvature = d.curvature == kTWLoftNatural         ? "QZ_BODY_loft_natural_c"
                            : d.curvature == kTWLoftUnconstrained ? "QZ_BODY_loft_unconstrained_c"
                                                                  : "UNKNOWN";
    std::fprintf(rep, "\t\t\tCurvature Condition : %s\n", curvature);
    std::fprintf(lsp, "\t  '%s\n", curvature);
    switch (d.clamp_type) {
      case kTWLoftClampNo:
        std::fprintf(lsp, "\t  'QZ_BODY_loft_clamp_no_c\n");
        std::fprintf(rep, "\t\t\tClamp Type : QZ_BODY_loft_clamp_no_c\n");
        break;
      // The script gets one list holding two inner lists, the tangents first and the vertices
      // after them. Each count is used with its own array, so a null array gives an empty inner
      // list.
      case kTWLoftClampVector:
        std::fprintf(lsp, "\t  'QZ_BODY_loft_clamp_vector_c\n\t   (list\n\t     (list\n");
        for (int k = 0; k < d.n_tangents && d.tangents; ++k)
          std::fprintf(lsp, "\t       (list %.16f %.16f %.16f) \n", d.tangents[k].coord[0], d.tangents[k].coord[1],
                       d.tangents[k].coord[2]);
        std::fprintf(lsp, "\t      )\n\t     (list\n");
        for (int k = 1; k <= d.n_vertices && d.vertices; ++k) {
          // For a profile the vertices already have names such as sv1, defined by
          // ProfileDerivative before the list was opened. A guide clamp has no such names, so each
          // vertex is looked up by its identifier in the body named by lookup.
          if (vertexVar)
            std::fprintf(lsp, "\t       (%s%d tag)\n", vertexVar, k);
          else
            std::fprintf(lsp, "\t       (qz_part_find_entity_by_ident (%s tag) 'QZ_CLASS_vertex %d)\n", lookup,
                         TWReportEntityIdentifier(d.vertices[k - 1]));
        }
        std::fprintf(lsp, "\t      )\n\t   )\n");
        std::fprintf(rep, "\t\t\tClamp Type : QZ_BODY_loft_clamp_vector_c\n\t\t\t\t Vector Clamp :\n");
        std::fprintf(rep, "\t\t\t\t\t No. of Tangents : %d\n", d.n_tangents);
        // Tangents are numbered from 0 in the report, unlike the faces, edges and magnitudes of a
        // face clamp, which are numbered from 1.
        for (int k = 0; k < d.n_tangents && d.tangents; ++k)
          std::fprintf(rep, "\t\t\t\t\t\t Tangent %d : %.16f %.16f %.16f\n", k, d.tangents[k].coord[0],
                       d.tangents[k].coord[1], d.tangents[k].coord[2]);
        std::fprintf(rep, "\t\t\t\t\t No. of Vertices : %d\n", d.n_vertices);
        if (d.n_vertices > 0 && d.vertices) {
          std::fprintf(rep, "\t\t\t\t\t\t Vertices : ");
          for (int k = 0; k < d.n_vertices; ++k) std::fprintf(rep, "\t\t\t\t\t\t %d ", TWReportEntityIdentifier(d.vertices[k]));
          std::fprintf(rep, "\n");
        }
        break;
      case kTWLoftClampFace:
        // The script receives only the clamp type here. For a profile, the clamp's faces and
        // magnitudes come from the variable that FaceClampScript has set, which ProfileDerivative
        // adds after this method returns.
        std::fprintf(lsp, "\t  'QZ_BODY_loft_clamp_face_c\n");
        std::fprintf(rep, "\t\t\tClamp Type : QZ_BODY_loft_clamp_face_c\n\t\t\t\t Face Clamp :\n");
        std::fprintf(rep, "\t\t\t\t\t No. of Faces : %d\n", d.n_faces);
        for (int k = 1; k <= d.n_faces && d.faces; ++k) {
          // Every clamp face gets a file of its own, even when two faces share a body: faces 1 and
          // 2 of one start body are saved as StFace1.brep and StFace2.brep with the same content.
          // This keeps the script's numbering simple, one body per face.
          const std::string file = faceFile(k);
          TransmitOwner(d.faces[k - 1], file);
          std::fprintf(rep, "\t\t\t\t\t\t Face %d Transmit File Name : %s Identifier : %d\n", k, file.c_str(),
                       TWReportEntityIdentifier(d.faces[k - 1]));
        }
        // The edges run parallel to the faces and have no count of their own, so the array must
        // hold n_faces entries when it is not null.
        for (int k = 1; k <= d.n_faces && d.faces && d.face_edges; ++k)
          std::fprintf(rep, "\t\t\t\t\t\t %d Edge Identifier : %d\n", k, TWReportEntityIdentifier(d.face_edges[k - 1]));
        std::fprintf(rep, "\t\t\t\t\t No. of Magnitudes : %d\n", d.n_magnitudes);
        for (int k = 0; k < d.n_magnitudes && d.magnitudes; ++k)
          std::fprintf(rep, "\t\t\t\t\t\t %d Magnitude : %.16f\n", k + 1, d.magnitudes[k]);
        std::fprintf(rep, "\t\t\t\t\t No. of Edges : %d\n", d.n_vertices);
        for (int k = 0; k < d.n_vertices && d.vertices; ++k)
          std::fprintf(rep, "\t\t\t\t\t\t %d Vertex Identifier : %d\n", k + 1, TWReportEntityIdentifier(d.vertices[k]));
        break;
      case kTWLoftClampPlanar:
        // The normal and magnitude go into the script too, so that the replay has the clamp's data.
        std::fprintf(lsp, "\t  'QZ_BODY_loft_clamp_planar_c\n");
        std::fprintf(lsp, "\t (list (%lf %lf %lf) %lf)", d.normal.coord[0], d.normal.coord[1], d.normal.coord[2],
                     d.magnitude);
        std::fprintf(rep, "\t\t\tClamp Type : QZ_BODY_loft_clamp_planar_c\n");
        std::fprintf(rep, "\t\t\t\t Normal : %.16f %.16f %.16f\n", d.normal.coord[0], d.normal.coord[1],
                     d.normal.coord[2]);
        std::fprintf(rep, "\t\t\t\t Magnitude of Derivative : %.16f\n", d.magnitude);
        break;
      default:
        std::fprintf(lsp, "\t  'UNKNOWN\n");
        std::fprintf(rep, "\t\t\tClamp Type : UNKNOWN\n");
        break;
    }
  }

  // Writes the deriv_start or deriv_end variable that end_conds refers to later. The opening and
  // closing of the list are here and its contents come from Derivative, so nothing else may be
  // printed to the script between them.
  void ProfileDerivative(const TWLoftDerivative &d, bool start) {
    const char *var = start ? "sv" : "ev";
    const int profile = start ? 1 : sections;
    // The vertex definitions are statements of their own and must come before the list is opened.
    // The test is the same one under which Derivative prints the sv or ev names, so each name it
    // uses has been defined.
    if (d.clamp_type == kTWLoftClampVector && d.n_vertices > 0 && d.vertices) {
      std::fprintf(lsp, "--- col: if any vector clamps are present then get the vertices ready\n");
      for (int k = 1; k <= d.n_vertices; ++k)
        std::fprintf(lsp, "\t((redefine %s%d vertex) pick_node %d p%d) \n", var, k, TWReportEntityIdentifier(d.vertices[k - 1]),
                     profile);
      std::fprintf(lsp, "\n");
    }
    std::fprintf(lsp, "--- col: Set the derivative condition at the %s profile\n", start ? "start" : "end");
    std::fprintf(lsp, "\t(setq deriv_%s\n\t  (list\n", start ? "start" : "end");
    std::fprintf(rep, start ? "\t\tStart Derivatives :\n" : "\t\tEnd Derivatives :\n");
    // The file names built here must match those in FaceClampScript, since that text makes the
    // script receive the files that this call saves.
    Derivative(d, var, nullptr, [this, start](int k) { return Path(start ? "StFace%d.brep" : "EndFace%d.brep", k); });
    std::fprintf(lsp, "\t  nil\n");
    // For a start face clamp the finished list reads: curvature, clamp type, nil, startclampcond.
    if (d.clamp_type == kTWLoftClampFace)
      std::fprintf(lsp, start ? "\t  startclampcond\n" : "\t  endclampcond\n");
    else
      std::fprintf(lsp, "\t  nil\n");
    std::fprintf(lsp, "\t  )\n\t)\n\n");
  }

  // Prints the matches between profile m and profile next. The script takes both bodies from these
  // numbers, while the mapping's own profile tag is shown only in the report.
  void Mapping(const TWLoftMapping &map, int m, int next) {
    std::fprintf(rep, "\n\t\t\t %d. Profile Identifier : %d\n", m, TWReportEntityIdentifier(map.profile));
    std::fprintf(rep, "\t\t\t %d. No. of Matches : %d\n", m, map.n_matches);
    std::fprintf(lsp, "--- col: matching vertices from %d profile to %d profile\n", m, next);
    std::fprintf(lsp, "\t(setq mapping%d\n\t      (list\n\t        (p%d tag)\n\t        (list\n", m, m);
    for (int i = 0; i < map.n_matches && map.vertices; ++i) {
      // Matches are stored as pairs in one flat array, which must hold twice n_matches entries.
      // Match 1 is at indexes 2 and 3: the first is a vertex of profile m, the second one of
      // profile next.
      const int first = TWReportEntityIdentifier(map.vertices[2 * i]), second = TWReportEntityIdentifier(map.vertices[2 * i + 1]);
      std::fprintf(lsp, "\t          (list\n");
      std::fprintf(rep, "\t\t\t %d. Matches Profile Vertex Identifier : %d", m, first);
      std::fprintf(lsp, "\t            (qz_part_find_entity_by_ident (p%d tag) 'QZ_CLASS_vertex %d)\n", m, first);
      std::fprintf(rep, "\t\t\t Matches Matched Vertex Identifier : %d\n", second);
      std::fprintf(lsp, "\t            (qz_part_find_entity_by_ident (p%d tag) 'QZ_CLASS_vertex %d)\n", next, second);
      std::fprintf(lsp, "\t          )\n");
    }
    std::fprintf(lsp, "\t        )\n\t      )\n\t)\n\n");
  }
};

// The list's members are the element prefix followed by 1 to count, so those variables must
// already be defined in the script. A count of zero writes an empty list.
void WriteList(FILE *lsp, const char *comment, const char *variable, const char *element, int count) {
  std::fprintf(lsp, "--- col : create a list for the %s\n\t(setq %s\n\t  (list\n", comment, variable);
  for (int k = 1; k <= count; ++k) std::fprintf(lsp, "\t     (%s%d tag)\n", element, k);
  std::fprintf(lsp, "\t  )\n\t)\n\n");
}

}  // namespace

// Profiles, guide wires and clamp bodies are transmitted as they are reached, so the files on disk
// and the two texts grow together. The vertex orders are optional and go into the report only.
void TWWriteLoftProblemReport(int sectionCount, const int *profiles, const int *startVertices,
                              const TWLoftOptions *options, const TWWideString *reportName,
                              const int *vertexOrderCounts, const int *const *vertexOrders) {
  // Both arrays are indexed for every section, so they are required as soon as there is one. A
  // count of zero is accepted with null arrays and gives a report without profiles.
  if (!TWProblemReportsEnabled() || !options || sectionCount < 0 || (sectionCount > 0 && (!profiles || !startVertices)))
    return;
  char base[kTWReportPathSize];
  TWGetReportFolderBasePath(TWReportNarrowName(reportName).c_str(), base, sizeof base);
  // Append mode is not used, so an earlier report and script under the same name are replaced.
  FILE *rep = TWOpenReportFile(TWReportPath(base, ".rep"), "w");
  FILE *lsp = TWOpenReportFile(TWReportPath(base, ".lsp"), "w");
  if (!rep || !lsp) {
    // Report and script are written side by side; one without the other is of no use.
    if (rep) std::fclose(rep);
    if (lsp) std::fclose(lsp);
    return;
  }
  Writer w{rep, lsp, base, sectionCount};
  const TWLoftOptions &o = *options;

  TWWriteInlineReportHeader(rep);
  std::fprintf(rep, "FEATURE : LOFT \n\nCorvex Api Name : QZ_BODY_make_lofted_body\n\n");
  std::fprintf(rep, "No. of Cross Sections : %d\n", sectionCount);
  for (int k = 1; k <= sectionCount; ++k) {
    const std::string file = w.Path("CS%d.brep", k);
    TWTransmitReportBody(profiles[k - 1], file);
    // The report numbers sections from 0, while the file and the script variables count from 1:
    // the first section is printed as section 0 but saved as CS1.brep and read into p1.
    std::fprintf(rep, " %d Cross Section : %s\n", k - 1, file.c_str());
    std::fprintf(rep, " StartVertex : %d", TWReportEntityIdentifier(startVertices[k - 1]));
    std::fprintf(lsp, "--- col: setup %d profile\n", k);
    std::fprintf(lsp, "\t((redefine p%d body) receive \"%s\")\n", k, w.Quoted(file).c_str());
    std::fprintf(lsp, "\t(p%d check)\n", k);
    std::fprintf(lsp, "\t((redefine v%d vertex) pick_node %d p%d)\n\n", k, TWReportEntityIdentifier(startVertices[k - 1]), k);
    std::fprintf(rep, " \t Vertices Order : ");
    // Either array, or the entry of a single section, may be null; the heading is then left
    // without numbers.
    if (vertexOrderCounts && vertexOrders && vertexOrders[k - 1])
      for (int i = 0; i < vertexOrderCounts[k - 1]; ++i) std::fprintf(rep, " %d", TWReportEntityIdentifier(vertexOrders[k - 1][i]));
    std::fprintf(rep, "\n");
  }
  // Profiles and start vertices are matched by position, so both lists use the same count and the
  // same order.
  WriteList(lsp, "profiles", "profiles", "p", sectionCount);
  WriteList(lsp, "start vertices", "vertices", "v", sectionCount);

  std::fprintf(rep, "\n\tNo. of guide wires : %d\n\n", o.n_guide_wires);
  for (int k = 1; k <= o.n_guide_wires && o.guide_wires; ++k) {
    const std::string file = w.Path("guide%d.brep", k);
    TWTransmitReportBody(o.guide_wires[k - 1], file);
    std::fprintf(lsp, "--- col: setup %d guide wire\n", k);
    std::fprintf(lsp, "\t((redefine g%d body) receive \"%s\")\n", k, w.Quoted(file).c_str());
    std::fprintf(lsp, "\t(g%d check)\n\n", k);
    std::fprintf(rep, " Guide Wire %d : %s\n", k - 1, file.c_str());
    std::fprintf(rep, "\n");
  }
  // The options list further down tests the same condition before it names guides, so the variable
  // is set whenever it is used. Change the two tests together.
  if (o.n_guide_wires > 0 && o.guide_wires) WriteList(lsp, "guide wires", "guides", "g", o.n_guide_wires);

  // This has to come before ProfileDerivative, whose list names the clamp variables set here.
  if (o.start.n_faces > 0 && o.start.faces) w.FaceClampScript(o.start, true);
  if (o.end.n_faces > 0 && o.end.faces) w.FaceClampScript(o.end, false);

  std::fprintf(rep, "\nLoft Options :\n\tEnd Conditions :\n");
  w.ProfileDerivative(o.start, true);
  w.ProfileDerivative(o.end, false);

  // The end conditions hold the periodic setting and then the two derivative variables, which is
  // why both derivatives are written first.
  std::fprintf(lsp, "--- col: Set the end conditions\n\t(setq end_conds\n\t  (list\n");
  if (o.periodic == kTWLoftNotPeriodic) {
    std::fprintf(lsp, "\t     'QZ_PARAM_periodic_no_c\n");
    std::fprintf(rep, "\t\tPeriodic : QZ_PARAM_periodic_no_c\n");
  } else if (o.periodic == kTWLoftPeriodic) {
    std::fprintf(lsp, "\t     'QZ_PARAM_periodic_yes_c\n");
    std::fprintf(rep, "\t\t Periodic : QZ_PARAM_periodic_yes_c\n");
  } else {
    std::fprintf(lsp, "\t     'UNKNOWN\n");
    std::fprintf(rep, "\t\tPeriodic : UNKNOWN\n");
  }
  std::fprintf(lsp, "\t     deriv_start\n\t     deriv_end\n\t  )\n\t)\n\n");

  std::fprintf(lsp, "--- col: Set the simplify flag\n");
  if (o.simplify == kTWLoftSimplifyYes || o.simplify == kTWLoftSimplifyNo) {
    const char *name = o.simplify == kTWLoftSimplifyYes ? "QZ_BODY_simplify_yes_c" : "QZ_BODY_simplify_no_c";
    std::fprintf(lsp, "\t(setq simplify '%s)\n\n", name);
    std::fprintf(rep, "\tSimplify : %s\n\n", name);
  }
  const char *form = o.topology_form == kTWLoftTopologyMinimal   ? "QZ_BODY_topology_minimal_c"
                     : o.topology_form == kTWLoftTopologyColumns ? "QZ_BODY_topology_columns_c"
                     : o.topology_form == kTWLoftTopologyGrid    ? "QZ_BODY_topology_grid_c"
                                                                 : "UNKNOWN";
  std::fprintf(lsp, "--- col: Set the topology_form flag\n\t(setq topology_form_option '%s)\n\n", form);
  std::fprintf(rep, "\tTopology Form : %s\n\n", form);
  std::fprintf(lsp, "--- col: Set the tolerance\n\t(setq lofttolerance %.16f)\n\n", o.tolerance);
  std::fprintf(rep, "\tTolerance : %.16f\n\n", o.tolerance);
  // Exactly 1 counts as on; a value of 2 would be written as nil here and as QZ_LOGICAL_false in
  // the report.
  std::fprintf(lsp, "--- col: Minimise tolerance option\n\t(setq minimise_tolerance %s)\n\n",
               o.minimise_tolerance == 1 ? "t" : "nil");
  std::fprintf(rep, "\tminimise_tolerance : %s\n\n", o.minimise_tolerance == 1 ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false");
  std::fprintf(rep, "\tUpdate Switch : %d\n\n", o.update);

  std::fprintf(lsp, "--- col: vertex matches\n");
  std::fprintf(rep, "\tNo. of Mappings in Matches : %d\n\t\t Mappings :\n", o.n_mappings);
  const bool periodic = o.periodic == kTWLoftPeriodic;
  for (int m = 1; m <= o.n_mappings && o.mappings; ++m) {
    // A periodic loft closes with a mapping from the last profile back to the first.
    const bool closing = periodic && m == o.n_mappings;
    // Mapping m starts at profile m. In a periodic loft of four profiles with four mappings,
    // mapping 3 leads from p3 to p4 and mapping 4 from p4 to p1; without periodicity the target is
    // always m + 1.
    w.Mapping(o.mappings[m - 1], m, closing ? 1 : m + 1);
  }

  if (o.n_guide_clamps > 0 && o.guide_clamps) {
    std::fprintf(rep, "\n\n\t# of Guide Curve Clamps : %d\n", o.n_guide_clamps);
    for (int c = 0; c < o.n_guide_clamps; ++c) {
      const TWLoftGuideClamp &clamp = o.guide_clamps[c];
      std::fprintf(rep, "\t\t Guide Clamps %d Data : \n", c + 1);
      std::fprintf(rep, "\t\t Guide Index : %d\n", clamp.guide_index);
      char wire[32];
      // Guide indexes count from 0 but the script's wires from 1, so index 2 means g3. The name is
      // passed as the body in which the clamp's vertices are looked up.
      std::snprintf(wire, sizeof wire, "g%d", clamp.guide_index + 1);
      // One file per face of each guide clamp: the clamp's position from 0, then the face's from 1.
      w.Derivative(clamp.derivative, nullptr, wire,
                   [&w, c](int k) { return TWReportPath(w.base.c_str(), "Guide_%d_%d.brep", c, k); });
    }
  }
  // Nothing below goes into the report, so it is closed here while the script is completed.
  std::fclose(rep);

  std::fprintf(lsp, "--- col : create the matching list\n\t(setq matches\n\t  (list\n\t    (list\n");
  // Uses the same bounds as the loop that defined the mappings, so each name listed here exists.
  for (int m = 1; m <= o.n_mappings && o.mappings; ++m) std::fprintf(lsp, "\t       mapping%d\n", m);
  std::fprintf(lsp, "\t    )\n\t  )\n\t)\n\n");
  // All the variables in this list were set earlier in the script, so it must stay after them and
  // before the call.
  std::fprintf(lsp, "--- col : set the options\n\t(setq options\n\t  (list\n");
  std::fprintf(lsp, "\t    (cons 'end_conditions end_conds)\n");
  if (o.n_guide_wires > 0 && o.guide_wires) std::fprintf(lsp, "\t    (cons 'guide_wires    guides)\n");
  std::fprintf(lsp, "\t    (cons 'simplify       simplify)\n");
  std::fprintf(lsp, "\t    (cons 'topology_form  topology_form_option)\n");
  std::fprintf(lsp, "\t    (cons 'matches        matches)\n");
  std::fprintf(lsp, "\t  )\n\t)\n\n");
  // The clock starts after the bodies have been received and checked, so the time printed covers
  // the loft call alone.
  std::fprintf(lsp, "--- col : call the lofting api\n\t(setq start_time (ctime))\n");
  std::fprintf(lsp, "\t(setq result (qz_body_make_lofted_body profiles vertices options))\n");
  std::fprintf(lsp, "\t(setq end_time (ctime))\n");
  std::fprintf(lsp, "--- col : calculate time taken\n\t(setq time_taken (difference end_time start_time))\n");
  std::fprintf(lsp, "\t(printc \"--- *** ---\")\n\t(printc \"Loft took : \" time_taken \" ms\")\n");
  std::fprintf(lsp, "\t(printc \"--- *** ---\")\n\n");
  // The script branches on the status code at the head of the result: loftbody is defined, checked
  // and drawn only for QZ_BODY_loft_ok_c, and every other code prints a failure message.
  std::fprintf(lsp, "--- col : results\n\t(chcken (cadr result))\n\t(cond\n");
  std::fprintf(lsp, "\t     ((eq (caar result) 'QZ_BODY_loft_ok_c)\n");
  std::fprintf(lsp, "\t           ((redefine loftbody body) tag (element 2 result))\n");
  std::fprintf(lsp, "\t           (loftbody check)\n");
  std::fprintf(lsp, "--- col : graphics\n\t           (graphics ar)\n");
  std::fprintf(lsp, "\t           (graphics para_hatch '(0.2 0.2); hid '(loftbody); ar)\n\n");
  std::fprintf(lsp, "\t     )\n\t     (t\n\t      (printc \"--- *** ---\")\n\t      (printc \"loft failed\")\n");
  std::fprintf(lsp, "\t      (printc \"--- *** ---\")\n\t     )\n\t)\n");
  std::fclose(lsp);
}

// Needs the same report name as the input writer, and has to run after it, because that writer
// replaces the file. Both numbers are written for success and failure alike.
void TWWriteLoftProblemResult(int result, int trackingFault, const TWWideString *reportName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetReportFolderBasePath(TWReportNarrowName(reportName).c_str(), base, sizeof base);
  if (FILE *f = TWOpenReportFile(TWReportPath(base, ".rep"), "a+")) {
    std::fprintf(f, "\n\n\tResult : %d\n", result);
    std::fprintf(f, "\n\n\tTracking.status.fault : %d\n", trackingFault);
    std::fclose(f);
  }
}
