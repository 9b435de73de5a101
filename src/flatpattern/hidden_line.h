// The hidden-line renderer: a body is drawn by the kernel's line renderer along a view direction
// and every line it reports through the graphical-output callbacks is collected per entity and
// per line, its geometry converted to a curve of the geometry library and cut into visible and
// hidden segments.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <qz/qz.h>

#include "geomlib/geomlib_curves.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The kernel's graphical-output tokens the collection reads.
enum TWVHLSegmentType : int {
  TWVHL_SEGMENT_ENTITY = 2003,
  TWVHL_SEGMENT_EDGE_LINE = 2006,
  TWVHL_SEGMENT_SILHOUETTE = 2007,
  TWVHL_SEGMENT_VISIBILITY = 2023,
  TWVHL_SEGMENT_OTHER_LINE = 2026,
};
enum TWVHLLineType : int {
  TWVHL_LINE_STRAIGHT = 3001,
  TWVHL_LINE_CIRCLE_ARC = 3002,
  TWVHL_LINE_CIRCLE = 3003,
  TWVHL_LINE_ELLIPSE_ARC = 3004,
  TWVHL_LINE_ELLIPSE = 3005,
  TWVHL_LINE_POLYLINE = 3006,
  TWVHL_LINE_BCURVE = 3013,
  TWVHL_LINE_RATIONAL_BCURVE = 3014,
};
enum TWVHLVisibility : int {
  TWVHL_VISIBLE = 1006,
  TWVHL_INVISIBLE = 1007,
  TWVHL_HIDDEN_BY_SELF = 1009,
  TWVHL_SECOND_HALF_MARK = 1014,
  TWVHL_HIDDEN_BY_OTHER = 1022,
};
// The kernel's failure code a callback sets when it cannot allocate.
inline constexpr int TWVHL_CALLBACK_NO_MEMORY = -1011;

// Segment flags.
enum : uint16_t { TWVHL_SEG_VISIBLE = 1, TWVHL_SEG_HIDDEN = 2, TWVHL_SEG_HIDDEN_MULTI = 4, TWVHL_SEG_INVISIBLE = 8,
                  TWVHL_SEG_MARK = 0x10 };
// Line flags.
enum : uint16_t { TWVHL_LINE_NON_EDGE = 0x20, TWVHL_LINE_BAD_GEOMETRY = 0x80 };

// The view record: a point and the frame of the view plane (normal = view direction reversed).
using TWVHLViewRecord = TWPlaneFrame;

// The renderer's clip plane: a sheet over the plane, its box, the plane's point. No face until
// SetClipPlane is called; then lines behind the plane (against the view direction) are marked
// invisible when they close.
struct TWVHLClip {
  int sheet = 0;
  int face = 0;
  double box[6] = {0, 0, 0, 0, 0, 0};
  TWPoint3 location{};
};

struct CVHLLineKey {
  int32_t tag = 0;
  uint16_t index = 0;
  [[nodiscard]] bool Empty() const { return tag == 0 && index == 0; }
  bool operator==(const CVHLLineKey &o) const { return tag == o.tag && index == o.index; }
  // Lines of index 0 (edge lines) first, each index by ascending tag.
  bool operator<(const CVHLLineKey &o) const { return index != o.index ? index < o.index : tag < o.tag; }
};

// What an output callback hands on to an item.
struct TWVHLOutput {
  int segmentType = 0;
  int tagCount = 0;
  const int *tags = nullptr;
  int geometryCount = 0;  // doubles
  const double *geometry = nullptr;
  int lineTypeCount = 0;
  const int *lineTypes = nullptr;
};

// What the renderer adds to an output for its item.
struct TWVHLRenderContext {
  uint32_t flags = 0;
  const TWVHLViewRecord *view = nullptr;
  double curveTolerance = 0.0;
  int instanceTransform = 0;
};

struct CVHLSegment {
  TWPoint3 start{};
  TWPoint3 end{};
  uint16_t flags = 0;
  CVHLSegment();
  // Fills the segment i of n of a visibility output; 0 or 0x80070057 when its points are missing.
  [[nodiscard]] int SetFromOutput(const TWVHLOutput &out, int i, int n, const TWG3DCurveHolder &curve,
                                  bool severalEntities);
  // Parameters on the 2-D curve of the segment's ends; a parameter not -1.0 on entry is kept.
  [[nodiscard]] int GetProjectedParameters(const TWVHLViewRecord *view, const TWG2DCurveHolder &curve,
                                           int segmentCount, double *t0, double *t1) const;
};

class CVHLLine {
 public:
  explicit CVHLLine(CVHLLineKey key);
  ~CVHLLine();
  CVHLLine(const CVHLLine &) = delete;
  CVHLLine &operator=(const CVHLLine &) = delete;

  CVHLLineKey Key() const { return {tag, index}; }
  [[nodiscard]] int AddOutput(const TWVHLOutput &out, const TWVHLRenderContext &context, int *failure);
  [[nodiscard]] bool AllSegmentsHidden() const;
  // 0 without a projection for a line whose geometry failed; else as TWVHLProjectCurveToView.
  [[nodiscard]] int ProjectToView(const TWVHLViewRecord *view, TWG2DCurveHolder *out, int *degenerate, int mode) const;
  // Marks the segments (or the pieces they are cut into where the line crosses the clip face)
  // that lie behind the clip plane along the view's direction invisible. 0, 0x80004005 when a
  // kernel step fails, 0x8007000E when a piece cannot be held; the segments are then as before.
  [[nodiscard]] int ClipAgainstPlane(const TWVHLClip &clip, const TWVHLViewRecord &view);

  int32_t tag = 0;
  uint16_t flags = 0;
  uint16_t index = 0;
  TWG3DCurveHolder curve;
  std::vector<std::unique_ptr<CVHLSegment>> segments;
};

class CVHLEntityItem {
 public:
  explicit CVHLEntityItem(int tag) : entityTag(tag) {}
  void OpenLine(const TWVHLOutput &out, int *failure);
  void AddOutput(const TWVHLOutput &out, const TWVHLRenderContext &context, int *failure);
  void CloseLine(const TWVHLOutput &out);

  int entityTag = 0;
  int instanceTransform = 0;
  std::map<CVHLLineKey, std::unique_ptr<CVHLLine>> lines;
  CVHLLine *currentLine = nullptr;
  uint8_t keepHidden = 1;
};

// The options of one render: the kernel line renderer's own record.
using TWVHLRenderOptions = QZ_TOPOL_render_line_o_t;

class CVHLRenderer {
 public:
  CVHLRenderer();
  ~CVHLRenderer();
  CVHLRenderer(const CVHLRenderer &) = delete;
  CVHLRenderer &operator=(const CVHLRenderer &) = delete;

  [[nodiscard]] int Reset(int capacity);
  [[nodiscard]] int AddEntity(int tag, int selectionValue, const TWTmat *transform, TAG_LIST *tags, int inFilter,
                              int inOverlap1, int inOverlap2, int dropHidden);
  [[nodiscard]] int Render(int overlapMode, int switchA, int switchB, int switchC, int reserved, int indexCount,
                           int *indices, uint8_t switchD, double c, double d);
  // The options record Render hands to the kernel for the entities added so far.
  void FillRenderOptions(int overlapMode, int switchA, int switchB, int switchC, int indexCount, int *indices,
                         uint8_t switchD, double c, double d, TWVHLRenderOptions *options) const;
  [[nodiscard]] int GetItemCount() const { return static_cast<int>(items.size()); }
  [[nodiscard]] int GetRenderEntityCount() const { return static_cast<int>(renderEntities.size()); }
  CVHLEntityItem *GetItem(int position) const;
  [[nodiscard]] int GetSelectionValue(int position) const;
  [[nodiscard]] int Clear();
  // The clip plane through the point with the axis as normal and the reference as first
  // direction. 0 always; a kernel failure leaves the clip as it was.
  int SetClipPlane(const TWPoint3 &point, const TWVector3 &axis, const TWVector3 &reference);

  // The three graphical-output events, as the callbacks pass them on.
  void OpenSegment(const TWVHLOutput &out, int *failure);
  void OutputSegment(const TWVHLOutput &out, int *failure);
  void CloseSegment(const TWVHLOutput &out);

  std::vector<std::unique_ptr<CVHLEntityItem>> items;
  std::vector<int> selectionValues;
  std::vector<int> renderEntities;
  std::vector<int> instanceTransforms;
  std::vector<int> filterPositions;
  std::unordered_map<int, CVHLEntityItem *> tagIndex;
  std::vector<int> overlapPositions1;
  std::vector<int> overlapPositions2;
  std::vector<int> dropPositions;
  CVHLEntityItem *currentItem = nullptr;
  uint32_t flags = 0;
  double curveTolerance = 0.0;
  TWTmat viewTransform{};
  TWVHLViewRecord view{};
  TWVHLClip clip;
};

// The renderer that receives graphical output, null when none.
CVHLRenderer *TWVHLCurrentRenderer();

// The graphical-output callbacks (kernel arguments; failure is the kernel's failure code).
void TWVHLOpenSegment(int segmentType, int tagCount, const int *tags, int geometryCount, const double *geometry,
                      int lineTypeCount, const int *lineTypes, int *failure);
void TWVHLOutputSegment(int segmentType, int tagCount, const int *tags, int geometryCount, const double *geometry,
                        int lineTypeCount, const int *lineTypes, int *failure);
void TWVHLCloseSegment(int segmentType, int tagCount, const int *tags, int geometryCount, const double *geometry,
                       int lineTypeCount, const int *lineTypes, int *failure);

// The line's geometry as a curve of the geometry library: 0, 1 when nothing of a known type could
// be made, 0x8007000E, 0x80070057 or 0x80004005 as the converters fail.
[[nodiscard]] int TWVHLConvertLineGeometry(const TWVHLOutput &out, const CVHLLine &line,
                                           const TWVHLRenderContext &context, TWG3DCurveHolder *curve);
// Projects the curve into the view's 2-D system: 0x80004003 for a missing argument, 0x80004005
// when the projection fails, 1 with *degenerate = 1 when it shrinks to a point.
[[nodiscard]] int TWVHLProjectCurveToView(const TWG3DCurveHolder &curve, const TWVHLViewRecord *view,
                                          TWG2DCurveHolder *out, int *degenerate, int mode);
// Snaps a direction near a principal or iso view onto it; the view's name.
const char *TWVHLSnapViewDirection(TWVector3 *direction);
