/*
 * Writes a text report of a round for problem diagnosis. Opening picks a numbered name, transmits
 * the bodies and writes the header; each constant or variable placement then adds its section, and
 * closing adds the options, the setbacks and any failure. The report record carries the path and
 * the first-write flag between calls. Every section opens and closes the file itself, so what is
 * already written does not depend on a later call.
 */
#include "surfacing/round_report.h"

#include <qz/qz.h>

#include <cstdio>

#include "diagnostics/report_files.h"

namespace {

// Shared by all reports of the process and advanced only when one is opened with reporting
// enabled, so successive reports get different names.
int gReportCounter = 0;

// An entity the kernel cannot identify is printed as -1, which keeps the rest of the line intact.
int IdentifierOf(int entity) {
  int id = 0;
  return QZ_ENTITY_ask_identifier(entity, &id) == QZ_ERROR_no_errors ? id : -1;
}

bool IsVertex(int tag) {
  QZ_class_t klass = 0;
  return QZ_ENTITY_ask_class(tag, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_vertex;
}

// The first successful open truncates the file and later ones append. The flag is cleared only
// after success, so a failed open leaves the next attempt to start the file afresh.
FILE *OpenForPlacement(KrMRoundReport *report) {
  FILE *file = TWOpenReportFile(report->path, report->firstWrite ? "w" : "a");
  if (file) report->firstWrite = false;
  return file;
}

const char *SmoothLine(int token) {
  switch (token) {
    case 18440: return "  RoundOptions.ov_smooth = QZ_blend_ov_smooth_no_c\n";
    case 18441: return "  RoundOptions.ov_smooth = QZ_blend_ov_smooth_diff_c\n";
    case 18442: return "  RoundOptions.ov_smooth = QZ_blend_ov_smooth_any_c\n";
    default: return "UNKNOWN TYPE for smooth. Report to Tarnwick - Dorvel. \n";
  }
}
const char *CliffLine(int token) {
  switch (token) {
    case 18450: return "  RoundOptions.ov_cliff = QZ_blend_ov_cliff_no_c\n";
    case 18452: return "  RoundOptions.ov_cliff = QZ_blend_ov_cliff_any_c\n";
    default: return "UNKNOWN TYPE for cliff. Report to Tarnwick - Dorvel. \n";
  }
}
const char *CliffEndLine(int token) {
  switch (token) {
    case 18460: return "  RoundOptions.ov_cliff_end = QZ_blend_ov_cliff_end_no_c\n";
    case 18461: return "  RoundOptions.ov_cliff_end = QZ_blend_ov_cliff_end_yes_c\n";
    default: return "UNKNOWN TYPE for end-cliff. Report to Tarnwick - Dorvel. \n";
  }
}

}  // namespace

void KrMTestSetRoundReportCounter(int n) { gReportCounter = n; }

// With reporting disabled the record is left untouched, and a path that is still empty makes the
// later writers return at once.
void KrMOpenRoundReport(KrMRoundReport *report, const std::vector<int> &bodies) {
  if (!report || !TWProblemReportsEnabled()) return;
  char name[32];
  // The counter is used before it advances: at 0 the name is Rnd0 and the next report becomes
  // Rnd1.
  std::snprintf(name, sizeof name, "Rnd%d", gReportCounter++);
  char base[kTWReportPathSize];
  TWGetReportFolderBasePath(name, base, sizeof base);
  report->base = base;
  report->path = TWReportPath(base, ".Rep");
  report->firstWrite = true;
  // The bodies go out before the text file is opened, so they are transmitted even when that open
  // fails.
  TWTransmitReportBodies(static_cast<int>(bodies.size()), bodies.data(), report->base);
  FILE *file = TWOpenReportFile(report->path, "w");
  if (!file) return;
  TWWriteInlineReportHeader(file);
  std::fprintf(file, "CORVEX BODY FILE NAME : \n\n");
  std::fprintf(file, "FEATURE : ROUND\n\n");
  std::fclose(file);
  report->firstWrite = false;
}

void KrMReportConstantRound(KrMRoundReport *report, TAG_LIST *list, double startRadius, double endRadius) {
  if (!report || report->path.empty() || !list) return;
  FILE *file = OpenForPlacement(report);
  if (!file) return;
  std::fprintf(file, "EDGE IDS : ");
  // The vertex is held back while the loop runs because the edge identifiers share one line; its
  // own line follows once that line has ended. If a list holds several vertices, the last one is
  // printed.
  char vertexText[32] = "";
  bool hasVertex = false;
  for (int i = 0; i < list->count(); ++i) {
    const int t = (*list)[i];
    if (!t) continue;
    if (IsVertex(t)) {
      std::snprintf(vertexText, sizeof vertexText, " %d ", IdentifierOf(t));
      hasVertex = true;
    } else {
      std::fprintf(file, " %d", IdentifierOf(t));
    }
  }
  std::fprintf(file, "\n");
  if (hasVertex) std::fprintf(file, "VERTEX ID at which START RADIUS is used : %s\n", vertexText);
  std::fprintf(file, "START RADIUS : %.16f\n", startRadius);
  // The comparison is exact, and equal radii print no end radius; the note written at closing
  // tells the reader how to take that.
  if (endRadius != startRadius) std::fprintf(file, "END RADIUS   : %.16f\n\n", endRadius);
  std::fclose(file);
}

void KrMReportVariableRound(KrMRoundReport *report, const KrMRoundPointInput *points, int nPoints, TAG_LIST *edges) {
  if (!report || report->path.empty() || !edges) return;
  FILE *file = OpenForPlacement(report);
  if (!file) return;
  std::fprintf(file, "Variable Round EDGE IDS : ");
  for (int i = 0; i < edges->count(); ++i)
    if ((*edges)[i]) std::fprintf(file, " %d", IdentifierOf((*edges)[i]));
  std::fprintf(file, "\n");
  for (int i = 0; points && i < nPoints; ++i) {
    // Points without the given flag are left out, so the section shows only radii marked as given.
    if (!points[i].given) continue;
    const TWPoint3 &p = points[i].edgePosition;
    std::fprintf(file, "Position and Radius (%.16f,%.16f,%.16f) : %.16f\n", p.x, p.y, p.z, points[i].radius);
  }
  std::fprintf(file, "\n");
  std::fclose(file);
}

// Smooth, cliff and cliff end are read from the options. The other option lines are fixed text
// that agrees with what the overflow setter stores, so a change to those tokens there needs a
// matching change here.
void KrMCloseRoundReport(KrMRoundReport *report, const RoundOptions &options, int nSetbacks, const int *setbackEdges,
                         const unsigned char *setbackEnds, const double *setbackDistances, int failureCode) {
  if (!report || report->path.empty()) return;
  FILE *file = TWOpenReportFile(report->path, "a");
  if (!file) return;
  std::fprintf(file, "OPTIONS : \n");
  std::fprintf(file, "  RoundOptions.propagate = QZ_blend_propagate_no_c\n");
  std::fprintf(file, "  RoundOptions.vary = QZ_blend_vary_linear_c\n");
  std::fprintf(file, "  RoundOptions.render_rib = QZ_blend_render_rib_no_c\n");
  std::fprintf(file, "  RoundOptions.draw_fix = QZ_LOGICAL_true\n");
  std::fprintf(file, "  RoundOptions.ov_notch = QZ_blend_ov_notch_yes_c\n");
  std::fputs(SmoothLine(options.ov_smooth), file);
  std::fputs(CliffLine(options.ov_cliff), file);
  std::fputs(CliffEndLine(options.ov_cliff_end), file);
  std::fprintf(file, "NOTE : In case of ConstantRounds START and END Radii are equal.\n");
  // The table needs a positive count and all three arrays, read in parallel by index; otherwise
  // the report says there are no setbacks.
  if (nSetbacks > 0 && setbackEdges && setbackEnds && setbackDistances) {
    std::fprintf(file, "\n\n");
    std::fprintf(file, "SETBACK DATA :\n");
    std::fprintf(file, "        Number of Setback Edges : %d\n", nSetbacks);
    std::fprintf(file, "        -----------------------------------\n");
    std::fprintf(file, "           edge    which_end    distance\n");
    std::fprintf(file, "        -----------------------------------\n");
    for (int i = 0; i < nSetbacks; ++i)
      std::fprintf(file, "           %d    %d    %.16f\n", IdentifierOf(setbackEdges[i]), setbackEnds[i],
                   setbackDistances[i]);
    std::fprintf(file, "        -----------------------------------\n");
  } else {
    std::fprintf(file, "\n\n");
    std::fprintf(file, "NO SETBACKS\n");
  }
  std::fclose(file);
  // Code 0 means success and ends the report here. Any other code is appended after the setback
  // section.
  if (!failureCode) return;
  if (FILE *again = TWOpenReportFile(report->path, "a")) {
    std::fprintf(again, "\n\nROUND FAILED with ERROR : %d\n", failureCode);
    std::fclose(again);
  }
  // A failed round also gets a second file, named by the report path with FAILED appended, so
  // failures show in a folder listing without opening the reports.
  if (FILE *marker = TWOpenReportFile(report->path + "FAILED", "w")) {
    std::fprintf(marker, "\nROUND FAILED with ERROR : %d\n", failureCode);
    std::fclose(marker);
  }
}
