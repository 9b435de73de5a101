/* The host guide's first road: a tab and a flange up one of its edges, a contour flange of its
 * own, then a second flange, the corner between the two closed and the first one hemmed. Each step prints the part's
 * volume and box (and the bends' radii and angles), the figures docs/host-guide.md shows. */
#include "guide_util.h"

static const double T = 2.0, R = 2.0, K = 0.5, H = 40.0;

/* The edge of the body along y at x and z, 0 when none. */
static QZ_tag_t EdgeAlongY(QZ_tag_t body, double x, double z) {
    int n = 0, i;
    QZ_tag_t *edges = NULL, found = 0;
    QZ_BODY_ask_edges(body, &n, &edges);
    for (i = 0; i < n && !found; ++i) {
        QZ_BOX_t b;
        if (QZ_TOPOL_find_box(edges[i], &b) == 0 && fabs(b.coord[0] - x) < 1e-6 && fabs(b.coord[3] - x) < 1e-6 &&
            fabs(b.coord[2] - z) < 1e-6 && fabs(b.coord[5] - z) < 1e-6 && b.coord[4] - b.coord[1] > 1)
            found = edges[i];
    }
    QZ_MEMORY_free(edges);
    return found;
}

int main(void) {
    QZ_tag_t part, channel;
    int32_t count = 0, i, found = 0, corner = 0, hemEdge;
    int32_t *bends;
    double diameter = 0;
    const double u[4][3] = {{0, 0, 30}, {0, 0, 0}, {60, 0, 0}, {60, 0, 30}};

    Check(QZ_SESSION_start(), "QZ_SESSION_start");

    /* Tab: a 200 x 150 sheet becomes a part 2 thick. */
    part = MakeTab(200, 150, T);
    PrintPart("tab", part);

    /* Flange: up the x = 200 edge, 40 high, outside the tab's outline. */
    Flange(part, 0, 200, 0, 150, T, R, K, H);
    PrintPart("flange", part);
    PrintBendAngles("flange bends", part);

    /* Contour flange: a U profile swept 100 along +y, its two corners bends of radius R. */
    channel = NamedWire(4, u);
    Check(ZB_api_base_contour_flange(channel, T, R, 2, 0, 1, 0, 100, 13, 2, 0, K, 44, 77, 44, 0, 0, 0, 0, 0, 0, 0, 0,
                                     NULL, 0, NULL),
          "ZB_api_base_contour_flange");
    PrintPart("contour flange", channel);
    PrintBendAngles("contour flange bends", channel);

    /* A second flange, up the y = 150 edge, meets the first at the corner (200, 150). */
    Flange(part, 1, 150, 0, 200, T, R, K, H);
    PrintPart("second flange", part);

    /* Close corner: the corner edge between the two bends, closed with a gap of 0.2. */
    bends = AllBends(part, &count);
    for (i = 0; i < count && !found; ++i) {
        int32_t j;
        for (j = i + 1; j < count && !found; ++j) {
            const int32_t pair[2] = {bends[i], bends[j]};
            found = ZB_api_FindCornerEdge(pair, 0, &corner, NULL, NULL) == 0 && corner;
        }
    }
    ZB_api_FreeTWMemory((void **)&bends);
    Check(found ? 0 : 900, "ZB_api_FindCornerEdge");
    Check(ZB_api_close_corner(part, &corner, 1, 103, T, 105, &diameter, 0.2, 0.0, 7, 0, 0.0, 0, 0.0, 0.0, 0.0, 0.0,
                              0, NULL, 0),
          "ZB_api_close_corner");
    PrintPart("closed corner", part);

    /* Hem: the +x flange's outer top edge folded open outwards, radius 2, 20 long. */
    hemEdge = EdgeAlongY(part, 200 + R + T, H);
    Check(ZB_api_CreateHemFlange(part, &hemEdge, 1, 208, 2.0, 20.0, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0, K, 8, NULL, 0,
                                 NULL),
          "ZB_api_CreateHemFlange");
    PrintPart("hem", part);

    return 0;
}
