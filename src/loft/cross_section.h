// One section of a loft: a closed or open chain of edges, or a point, held as kernel bodies (a
// wire, and a sheet of the faces the edges enclose when they were picked on a model), with the
// start vertex where its parameterisation begins, its start and centre points and normal, and its
// edges in chain order. The set of a loft's sections orders them along a spine.
//
// Results: 1 success and 0 failure for the yes/no members, statuses (0 success) for the others,
// as each member says.
#pragma once

#include <list>
#include <vector>

#include <qz/qz_sweep.h>

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

struct TWGCurveString;
struct KrMLoftResult;
struct KrMLoftOriginTable;
struct KrMLoftSweepTrackRecord;
class KrMLoftCrossSections;
struct KrMLoftProfile;
struct KrMLoftVertexMatchSets;

// One vertex per column of a section set (0 where the map has none).
using KrMVertexMap = std::vector<int>;

inline constexpr unsigned KrMLoftAnyVersion = 0xFFFFFFFFu;  // the lofted flange's version and type

class KrMLoftCrossSection {
 public:
  KrMLoftCrossSection() { Init(); }
  ~KrMLoftCrossSection() { (void)Reset(); }  // a reset answers 0
  KrMLoftCrossSection(const KrMLoftCrossSection &) = delete;
  KrMLoftCrossSection &operator=(const KrMLoftCrossSection &) = delete;

  void Init();
  // Deletes the section's bodies and empties its edges; the source and sheet faces and ordered
  // fins stay. Always 0.
  int Reset();

  int GetBody() const;
  int GetStartVertex() const;
  int GetUseSheet() const { return useSheet; }
  int GetEdgeCount() const { return edges.count(); }
  // The edges of a sheet section (1), else the wire body's edges appended (the topology query's
  // answer).
  int GetEdges(TAG_LIST *out) const;

  // Negates the normal, marks the section reversed and turns its bodies round (a point section's
  // bodies stay).
  void Reverse();
  // Makes the wire in use run away from its start vertex: 1 success, 0 failure.
  int OrientFromStartVertex();
  // The vertex after v along the section (0 at the end of an open wire), with the edge and fin.
  int GetNextVertex(int v, int *edge, int *fin) const;
  // The vertices in walking order from the start; 0, or TW_E_FAIL when they cannot be listed.
  int GetOrderedVertices(std::vector<int> *vertices) const;

  // From a body (a wire, a sheet or a minimum body), copied when asked: 0 or TW_E_FAIL.
  int SetCrossSectionFromBody(int body, bool copy, unsigned version, unsigned featureType);
  // From picked edges (or one vertex): faces the closed edges enclose become the sheet. 0, or
  // TW_E_FAIL, TW_E_OUTOFMEMORY, a region code; the section is reset on failure and the marks
  // put on the model come off on every exit.
  int SetCrossSection(const TAG_LIST *entities, unsigned version, unsigned featureType, bool neighbourFaces);
  // The first end of the wire's first edge: 1, or 0.
  int GetFirstEdgeStartPoint(TWPoint3 *point) const;
  // The start fin at the edge carrying the segment id: 1, or 0 (with a message) when no edge does.
  int SetOriginFromSegmentId(int segmentId, int featureType);

  // A vertex at P: found, or imprinted on the section's edges (the old seam of a free-seam
  // section merged away unless kept). 0 or the kernel's code.
  int ImprintPoint(const TWPoint3 &p, bool keepSeam, int *vertex, bool seamRemoval, bool nearestPoint,
                   double tolerance);
  // The start vertex at P (imprinted when missing): 1, or 0.
  int PlaceStartVertex(const TWPoint3 &p, bool keep, const double *tolerance = nullptr);
  // ImprintPoint at the point of the section's edges nearest to P (within the tolerance when
  // given): 0 or the kernel's code.
  int ImprintNearestPoint(const TWPoint3 &p, bool keepSeam, int *vertex, const double *tolerance = nullptr);
  // PlaceStartVertex at the vertex's position within its precision.
  int PlaceStartVertexAtVertex(int vertex, bool keep);
  // Starts the section at an arc-length distance round its closed edge: 1 when placed, else 0.
  int SetStartAtDistance(double distance, bool keepSeam);
  // Puts the edge list in the order of the fins from the start fin when it does not already run
  // so: 1 when reordered, else 0.
  int ReorderEdgesAlongFins();
  // The fins head to tail from the one starting at the start point (built once and kept); with
  // align, the edges turned to run with their fins. 0, or TW_E_FAIL with none.
  int GetOrderedFins(bool align, std::vector<int> *fins);
  // Faces without surfaces on the wire body get them: 0 or TW_E_FAIL.
  int AttachSurfaces();
  // Puts the edge list back in chain order (edges off the chain after it).
  void OrderEdgeList();

  // The section as a string of the geometry library's curves; 1, or 0. A point section sets
  // *point and leaves the string empty.
  int MakeSectionCurve(TWGCurveString *string, bool *point) const;
  int ComputeCentre(TWPoint3 *centre) const;
  // The normal of the section (projected along the direction first when not planar); 1 or 0.
  int ComputeNormal(TWVector3 *normal, const TWDirection3 *direction = nullptr) const;
  // Where a ray from the centre along the direction meets a free-seam section: 1, or 0.
  int IntersectRay(const TWVector3 &direction, TWPoint3 *point) const;
  // The length of the wire; 0.0 when it cannot be had.
  double GetLength() const;
  // The length along the wire's first edge from the start point to q, negative when q lies
  // behind the start in the edge's direction; 0.0 without a wire or the edge's geometry.
  double GetSignedDistanceFromStart(const TWPoint3 &q) const;

  // Both bodies made wires of their boundaries (for the thicken feature with the flag set, the
  // sheet slot takes a copy of the wire): 0 or TW_E_FAIL.
  int MakeWireBody(unsigned char *flag, unsigned version, unsigned featureType);
  // The sheet cut down to the faces inside the section edges (the section turned round when that
  // turns its start fin): 0, 1 for an open chain (nothing trimmed), or a negative code. *flag
  // tells whether the edges are one periodic edge.
  int TrimSheetToSection(unsigned char *flag, unsigned version, unsigned featureType);
  // A new sheet closing the loft at this section (reversed when asked): the faces inside the
  // edges, or a copy of the wire body's faces. 0 or a negative code, *out 0 on failure.
  int MakeCapSheet(bool reverse, int *out);

  // Tangency data; every member answers 1 at once when tangency is disabled. The arrays handed
  // out are the section's, valid while it lives and until the next call.
  // The direction of the model edge leaving each vertex of a sheet section, walking from the
  // sheet start vertex: 0, 1 without a sheet, TW_E_FAIL at a vertex of fewer than three edges.
  int GetSideEdgeDirections(int *count, const TWVector3 **directions);
  // The normal (negated when asked) for every vertex of a planar section but those left out,
  // with the vertices in the same order: 0, or TW_E_FAIL for a section that is not planar.
  int SetPlanarVertexDirections(bool negate, int *count, const TWVector3 **directions, const TAG_LIST *leaveOut,
                                std::vector<int> *vertices);
  // The faces the loft is to be tangent to along the section's edges (copies in single-face
  // sheets the section owns, or the model faces of the edges' thicken-track attributes), with
  // the edge of each; side: the loft lies to the left of the first face's edge. 0, 1, or
  // TW_E_FAIL when the walk finds more edges than slots.
  int GetTangentFaces(int *count, const int **faces, const int **tangentEdgesOut, bool neighbour, int *side,
                      const TAG_LIST *skip);

  TAG_LIST sourceFaces;
  TAG_LIST sheetFaces;
  TAG_LIST edges;
  int keepIdAttributes;
  int wireBody;
  int sheetBody;
  TAG_LIST orderedFins;
  std::vector<int> finArray;  // the fins from the start point, built on first use; emptied on reset
  std::vector<TWVector3> vertexDirections;
  std::vector<int> tangentFaces, tangentEdges;
  int ownsTangentFaceBodies;  // the tangent faces sit in sheets of the section's own
  int startVertex;
  int sheetStartVertex;
  int outerFin;
  int startFin;
  int tangencyEnabled;
  int reversed;
  int freeSeam;
  int pointSection;
  TWPoint3 startPoint;
  TWPoint3 centrePoint;
  TWVector3 normal;
  int useSheet;

 private:
  int FromEdgesEnclosingFaces(const TAG_LIST &edgeSet, unsigned version, unsigned featureType, bool neighbourFaces);
  int FinishWire(int wire, unsigned version, unsigned featureType);
  void SetPointSection(int vertex, const TWPoint3 &at);
  void ReleaseTangencyData();
  int BodyType() const;
};

// The track record of a kernel loft of the sections (made when *record is null): each lofted
// face with the section edges it joins, each cap face with its section's edges (into the cap
// lists for the first and last sections). TW_E_FAIL for tracking that does not fit (the record
// freed), TW_E_OUTOFMEMORY.
[[nodiscard]] int KrMMakeLoftSweepTrackRecordFromSections(const QZ_BODY_lofted_r_t *loft, KrMLoftCrossSections *sections,
                                                          KrMLoftSweepTrackRecord **record);
// A sheet reduced to its boundary wire, oriented from its first laminar edge: the kernel's code;
// TW_E_FAIL for a sheet without a boundary.
[[nodiscard]] int KrMConvertSheetToBoundaryWire(int body);
// The faces (edges) carrying the moniker-table attribute and its first integer. The face reader
// always answers 0; the edge reader answers TW_E_FAIL when the attribute cannot be read, and
// *allDistinct tells whether no id came twice.
[[nodiscard]] int KrMGetFaceIdsFromMonikerTable(int body, TAG_LIST *ids, TAG_LIST *faces);
[[nodiscard]] int KrMGetEdgeIdsFromMonikerTable(int body, TAG_LIST *ids, TAG_LIST *edges, int *allDistinct);
// The face recorded in the edge's thicken-track attribute (its first integer), or 0.
[[nodiscard]] int GetTangentFaceFromAttribute(int edge);
// The body's edges that carry a recorded face, and those faces: always 0.
[[nodiscard]] int KrMGetTangentFacesFromAttributes(std::vector<int> *faces, int *count, int body,
                                                   std::vector<int> *edges);
// Turns a wire (its first edge reversed and the rest following) or a sheet round; 0 or the
// kernel's code.
[[nodiscard]] int KrMReverseBodyDirection(int body);
// Reverses the wire's edges that run against the chain leaving the edge; the kernel's code.
[[nodiscard]] int KrMPropagateEdgeOrientation(int edge);
// Edges of the set that form a chain; chains round hole loops give way to the remaining edges.
[[nodiscard]] int GetValidEdges(bool *changed, TAG_LIST *edges, TAG_LIST *valid);
// *flag: a loop of a listed edge is a hole loop. The kernel's code.
[[nodiscard]] int KrMHasInnerLoop(const TAG_LIST *edges, bool *flag);
// True when the edges belong to more than one body.
[[nodiscard]] bool KrMEdgesSpanSeveralBodies(const TAG_LIST *edges);
// A wire made of the edges: handed out through *wire when it is an open chain, else deleted
// (*wire 0). 0, KrMLoftBadInput when no wire can be made, or the open test's code.
[[nodiscard]] int IsEdgeSetOpen(const TAG_LIST *edges, int *wire);

// The start and end positions of a point (both the point), an edge or a fin (its edge's ends in the
// edge's sense): 0, or TW_E_FAIL with a message.
[[nodiscard]] int GetPositionsForGivenEntity(TWPoint3 *start, int entity, TWPoint3 *end, int classToken);
// Appends the entity's vertices to the front list (the kept vertex, and those ahead of the origin
// along the direction) or the back list.
void KrMSplitVerticesByPlane(int keep, const TWPoint3 &origin, int entity, const TWVector3 &direction, TAG_LIST *front,
                             TAG_LIST *back);
// 1 when the identifiers, skipping those not in the reference, step back in the reference's order.
[[nodiscard]] int KrMIsOrderBroken(const int *reference, int referenceCount, int n, const int *ids);
// The plane through the body's edges: 0, or 3 when the geometry library cannot fit one.
struct KrMFittedPlane {
  TWPoint3 point;
  TWVector3 normal;
  TWDirection3 unitNormal;
};
[[nodiscard]] int KrMFitPlaneToBodyEdges(int body, KrMFittedPlane *plane);
// The chain query over the edges' curves in list order: 0 when they lie in one plane, 1 when
// not (or on a line); TW_E_FAIL when a curve cannot be had.
[[nodiscard]] int KrMQueryEdgeCurveChain(const TAG_LIST *edges);
// One new B-curve through the wire's edges walked from the start vertex (the first edge's first
// vertex when 0); 0 on failure.
[[nodiscard]] int KrMCombineWireEdgesToBCurve(int wire, int startVertex);

// The sections of one loft in order, and a spare default record after the last.
class KrMLoftCrossSections {
 public:
  KrMLoftCrossSections() { Init(); }
  ~KrMLoftCrossSections() { Clear(); }
  KrMLoftCrossSections(const KrMLoftCrossSections &) = delete;
  KrMLoftCrossSections &operator=(const KrMLoftCrossSections &) = delete;

  void Init();
  void Clear();
  // n sections (n <= 0: an empty set); 1, or 0 when memory runs out.
  int SetSize(int n);
  int GetCount() const { return count_; }
  // The section at the index: -1 the last, n of a closed set the first; null outside the set.
  KrMLoftCrossSection *GetSection(int index);
  int IsClosed() const { return closed; }
  // The body and start vertex in use of every section, built on first use.
  const int *GetBodies();
  const int *GetStartVertices();
  // Orients every section from its start vertex, stopping at the first failure.
  int OrientFromStartVertices();

  // The spine (or guide) from a wire the caller gives: 1 when a curve results.
  int SetSpineFromWire(int wire);
  int SetGuideFromWire(int wire);
  // The length of the spine between sections a and b: 1, or 0.
  int GetDistanceAlongSpine(int a, int b, double *distance);
  // The spine through the sections' centres, made on first use; 0 without one.
  int GetSpineCurve();
  // The spine's parameter at the section and its unit tangent there: 1, or 0.
  int GetSpineParameter(int index, TWDirection3 *tangent, double *parameter);
  // The seam of a free-seam section k from the fixed sections round it: the twist to turn it by,
  // the direction from the reference's centre to its start, the reference's normal and index
  // (-1 when there is none). Always 1.
  int GetSeamTwistReference(int k, const int *vertices, double *twist, TWDirection3 *direction, TWVector3 *normal,
                            int *reference);
  // Reverses the spine when the second section lies before the first along it: 1 when reversed.
  int OrientSpine();
  // Trims every section's sheet and makes the interior sections (all, when asked) wires: the
  // last result; 0 for an empty set.
  int MakeWireBodies(bool all, unsigned version, unsigned featureType);
  // The column loft's sheets, capped at the first and last sections when asked, sewn into one
  // body, with the track record of its faces (recorded caps among them); end faces left uncapped
  // go to the list. 0, TW_E_FAIL or TW_E_OUTOFMEMORY.
  int CompleteLoftBody(KrMLoftResult *loft, const KrMLoftOriginTable *table1, const KrMLoftOriginTable *table2,
                       KrMLoftSweepTrackRecord **track, TAG_LIST *uncappedEndFaces, int *body, bool caps);
  // The kernel loft's body simplified, with the track record of its faces: the record builder's
  // status, or TW_E_FAIL when the simplification fails.
  int FinishLoftBody(const QZ_BODY_lofted_r_t *loft, KrMLoftSweepTrackRecord **track, int *body);
  // Turns the sections to follow the spine (and, with the twist check, so that consecutive ones
  // do not cross): 1, or 0.
  int OrientSections(bool twistCheck);

  // Vertex maps. Statuses 0, TW_E_FAIL, TW_E_OUTOFMEMORY, TW_E_INVALIDARG or a called
  // operation's negative status, as each says.
  // The first map from the start vertices given (one list per section, at most one vertex each;
  // the starts are placed there), the others imprinted; the list is replaced and sorted. A start
  // that cannot be searched for fails with the list as it was; other failures empty it.
  int SetVertexMapsFromVertices(int m, const std::vector<std::vector<TAG_LIST>> &lists);
  // The maps of the two ends of open section wires, where the list lacks them (start first, far
  // end last); nothing for closed sections.
  int AddEndVertexMaps();
  // Maps the two sections of a lofted flange entity by entity (points imprinted first):
  // TW_E_INVALIDARG for other than two sections of equal counts.
  int MapVerticesForLoftedFlange(int n, KrMLoftProfile *profiles);
  // Takes the maps (those it leaves stay in *maps), drops all-zero maps and sorts the list.
  int AddVertexMaps(std::vector<KrMVertexMap> *maps, bool replaceFirst);
  bool MatchesEveryVertexMap(const KrMVertexMap &map) const;
  bool SharesVertexWithFirstMap(const KrMVertexMap &map) const;
  // Orders the maps by where they meet each fixed section (the first only, when asked).
  int SortVertexMaps(bool referenceOnly);
  // The kernel loft's vertex-match sets, one per gap: 1, or 0 with nothing made.
  int MakeLoftVertexMatches(KrMLoftVertexMatchSets *sets);
  void FreeVertexMaps();
  int Columns() const;

  // Compatible sections by imprinting: every section gets a vertex at each fraction of its arc
  // length (walked from its start) at which some section has one, and each fraction a map; the
  // free-seam sections are then started. 0 at once with fewer than two maps and at most one
  // free-seam section; TW_E_FAIL, or a called operation's status.
  int MakeSectionsCompatible();
  // Starts every free-seam section at its vertex of the first map, or at a seam placed there:
  // 0, or TW_E_FAIL (also for an empty list).
  int PlaceSeamVertices();
  // A seam vertex of the section where a ray from its centre, in the direction of the reference
  // section's seam carried into its plane and turned by the twist, meets it; written into the
  // map and, with setStart, made its start. 1, or 0 when the section cannot be met.
  int PlaceSeamVertex(int section, KrMVertexMap *map, bool setStart, bool twist);
  // Fills every empty entry of the map (a point section's vertex, else a seam vertex; a later
  // map keeps the seam and leaves the start): 1, or 0.
  int CompleteVertexMap(KrMVertexMap *map, bool laterMap);
  // CompleteVertexMap on every map, the first as the earliest: the last result, 1 for no maps.
  int CompleteVertexMaps();

  // New maps between two maps: the runs of every fixed section from one map's vertex to the
  // other's (the whole loop when asked) made of equal edge counts, and a map for each vertex
  // between, into *out. 0, TW_E_FAIL, TW_E_OUTOFMEMORY or the compatibility's status.
  int MakeVertexMapsBetween(const KrMVertexMap &from, const KrMVertexMap &to, bool wholeLoop, bool bothWays,
                            std::list<KrMVertexMap> *out);
  // MakeVertexMapsBetween for every pair of consecutive maps and the last back to the first (one
  // map: once round), the new maps between them: 0, or TW_E_FAIL for an empty list.
  int MakeVertexMapsCompatible(bool bothWays);
  // A section missing from some maps gets them from a reference section's run between the maps
  // it is in (a point section its vertex, a section in none a seam first). 0, TW_E_FAIL,
  // TW_E_OUTOFMEMORY or the compatibility's status.
  int FillSectionColumns(bool twist);
  // An open end section of a set joining open and closed sections gets, in every map without
  // it, its vertex on the same side as the neighbour's (the nearest one): 0 or TW_E_FAIL.
  int GenerateVertexMapsForOpenToClosed();
  // The section's entities (kernel memory, replaced) with the point of a vertex written beside
  // it once for every further map ending there; the maps' entries in the column are cleared.
  // 0, the kernel's code, 3, or 901 when the new array cannot be had.
  int InsertMultiMapPoints(int column, int *count, QZ_tag_t **entities);

  int closed;
  int spineGiven;
  std::list<KrMVertexMap> vertexMaps;
  int openClosedJoin;     // the set joins open and closed sections
  int singleMapMatches;   // one map still makes vertex matches

 private:
  KrMLoftCrossSection *ColumnSection(int column);
  // The seam vertex of section f into (*map)[f] (the reference's centre fixes a half turn only
  // when asked): the ray's result, 0 when the section curve cannot be made.
  int SeamVertex(int f, KrMVertexMap *map, bool useReference, bool keepSeam, bool makeStart);
  int count_;
  KrMLoftCrossSection *sections_;
  std::vector<int> bodies_, startVertices_;
  int spine_;
  int guide_;
};
