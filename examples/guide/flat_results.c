/* The host guide's last road: a tray (a tab and four flanges) given as its flat pattern, once as
 * plane curves and once as a flat solid. Each is asked on a copy of the part, as both change the
 * body they are given. The figures printed are those docs/host-guide.md shows. */
#include "guide_util.h"

static const double T = 2.0, R = 2.0, K = 0.5, H = 40.0;

/* The top face's edge along x at y = 0, and its vertex at the origin's side: the frame the flat
 * is laid on. */
static void ReferenceFrame(QZ_tag_t body, int32_t *edge, int32_t *vertex) {
    int n = 0, i;
    QZ_tag_t *edges = NULL;
    *edge = *vertex = 0;
    QZ_FACE_ask_edges(PlaneFace(body, 2, T), &n, &edges);
    for (i = 0; i < n && !*edge; ++i) {
        QZ_BOX_t b;
        QZ_tag_t ends[2];
        if (QZ_TOPOL_find_box(edges[i], &b) == 0 && fabs(b.coord[1]) < 1e-6 && fabs(b.coord[4]) < 1e-6 &&
            QZ_EDGE_ask_vertices(edges[i], ends) == 0) {
            QZ_tag_t point;
            QZ_POINT_sf_t at;
            *edge = edges[i];
            QZ_VERTEX_ask_point(ends[0], &point);
            QZ_POINT_ask(point, &at);
            *vertex = fabs(at.position.coord[0]) < 1e-6 ? ends[0] : ends[1];
        }
    }
    QZ_MEMORY_free(edges);
}

int main(void) {
    QZ_tag_t tray, copy = 0;
    int32_t edge, vertex, *curves = NULL, *kinds = NULL, *codes = NULL, count = 0, transform = 0, i;
    int32_t visible = 0, centre = 0;
    double *intervals = NULL;

    Check(QZ_SESSION_start(), "QZ_SESSION_start");
    tray = MakeTab(200, 150, T);
    Flange(tray, 0, 200, 0, 150, T, R, K, H);
    Flange(tray, 0, 0, 0, 150, T, R, K, H);
    Flange(tray, 1, 150, 0, 200, T, R, K, H);
    Flange(tray, 1, 0, 0, 200, T, R, K, H);
    PrintPart("tray", tray);

    /* Flat pattern: the curves of the flat, laid on the bottom face's edge along x. */
    Check(QZ_ENTITY_copy(tray, &copy), "QZ_ENTITY_copy");
    ReferenceFrame(copy, &edge, &vertex);
    Check(ZB_api_get_flat_pattern_curves(copy, edge, vertex, 1, NULL, &curves, &intervals, &kinds, &codes, &count,
                                         &transform),
          "ZB_api_get_flat_pattern_curves");
    for (i = 0; i < count; ++i) {
        if (kinds[i] == 9) ++visible;
        if (kinds[i] == 18) ++centre;
    }
    printf("flat pattern: %d curves, %d visible, %d bend centre lines\n", count, visible, centre);
    PrintPart("flat pattern part", copy);
    ZB_api_free_flat_pattern_curves_memory((void **)&curves, (void **)&intervals, (void **)&kinds, (void **)&codes);

    /* Flatten as solid: the flat solid of another copy, no corner treatment. */
    Check(QZ_ENTITY_copy(tray, &copy), "QZ_ENTITY_copy");
    ReferenceFrame(copy, &edge, &vertex);
    Check(ZB_api_FlattenAsSolid(copy, edge, vertex, 0, 0, 1, 44, 44, 0, 0, 44, 44, 0, 1e-5, 0, 0, 0),
          "ZB_api_FlattenAsSolid");
    PrintPart("flatten as solid", copy);
    return 0;
}
