/* The host guide's second road: bends made in a flat tab and edited. A jog and an inserted bend,
 * the corners of a tab broken, the inserted bend's angle changed, and the part unbent and rebent.
 * Each step prints the figures docs/host-guide.md shows. */
#include "guide_util.h"

static const double T = 2.0, R = 2.0, K = 0.5;

/* A line across the tab's top face at x = 100: the profile of an inserted bend or a jog. It is
 * a line the feature cuts along, so it needs no segment ids. */
static QZ_tag_t LineAcross(void) {
    const double p[2][3] = {{100, 0, T}, {100, 150, T}};
    return NamedWire(2, p);
}

/* The first outer bend face of the body (props 0x4), 0 when none. */
static int32_t OuterBend(QZ_tag_t body) {
    int32_t count = 0, i, found = 0;
    int32_t *bends = AllBends(body, &count);
    for (i = 0; i < count && !found; ++i) {
        double radius, k, angle;
        int32_t props = 0;
        if (ZB_api_GetBendParms(bends[i], &radius, &k, &angle, &props, NULL) == 0 && (props & 0x4))
            found = bends[i];
    }
    ZB_api_FreeTWMemory((void **)&bends);
    return found;
}

int main(void) {
    QZ_tag_t bent, jogged, broken, line, *edges = NULL;
    int32_t corners[8], cornerCount = 0, bend, stationary, count = 0;
    int32_t *flat;
    int n = 0, i;

    Check(QZ_SESSION_start(), "QZ_SESSION_start");

    /* Jog: the tab beyond x = 100 raised 20 by two bends turning 90 degrees each. */
    jogged = MakeTab(200, 150, T);
    line = LineAcross();
    Check(ZB_api_jog(jogged, line, 0, 0, 1, T, R, kPi / 2, 20, 0, 7, 2, 4, 51, 2, 1, 0, 0, 0, 1, K, 0, 0, NULL),
          "ZB_api_jog");
    QZ_ENTITY_delete(1, &line);
    PrintPart("jog", jogged);
    PrintBendAngles("jog bends", jogged);

    /* Inserted bend: the tab folded up along x = 100, turning 90 degrees (the turn). */
    bent = MakeTab(200, 150, T);
    line = LineAcross();
    Check(ZB_api_insert_bend(bent, line, T, R, kPi / 2, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 0, 0, 0, K, 0, 0, NULL),
          "ZB_api_insert_bend");
    QZ_ENTITY_delete(1, &line);
    PrintPart("inserted bend", bent);
    PrintBendAngles("inserted bend bends", bent);

    /* Break corner: the four corner edges across the tab's thickness chamfered 10 along each leg. */
    broken = MakeTab(200, 150, T);
    QZ_BODY_ask_edges(broken, &n, &edges);
    for (i = 0; i < n && cornerCount < 8; ++i) {
        int32_t valid = 0;
        if (ZB_api_IsEdgeValidForBreak(edges[i], &valid) == 0 && valid) corners[cornerCount++] = edges[i];
    }
    QZ_MEMORY_free(edges);
    printf("break corner: %d valid corner edges\n", cornerCount);
    Check(ZB_api_place_brkcnr(broken, corners, (uint32_t)cornerCount, 10, 41, 10), "ZB_api_place_brkcnr");
    PrintPart("break corner", broken);

    /* Bend edit: the inserted bend opened to an included angle of 120 degrees (a 60 degree turn),
     * the bottom face staying where it is; the radius stays. */
    bend = OuterBend(bent);
    stationary = PlaneFace(bent, 2, 0);
    Check(ZB_api_ChangeBendAngle(bent, stationary, T, 2 * kPi / 3, &bend, 1, 1, 0), "ZB_api_ChangeBendAngle");
    PrintPart("bend edit", bent);
    PrintBendAngles("bend edit bends", bent);

    /* Unbend and rebend: the edited bend laid flat about the bottom face, then folded again. The
     * unbend deletes the bend face it is given; the flat bend faces are asked for again. */
    bend = OuterBend(bent);
    Check(ZB_api_unbend(bent, stationary, T, &bend, 1, 4, 1, 0, 0), "ZB_api_unbend");
    PrintPart("unbend", bent);
    PrintBendAngles("unbent bends", bent);
    flat = AllBends(bent, &count);
    Check(ZB_api_rebend(flat, (uint32_t)count, stationary, T, bent, 4, 1, 0, 0), "ZB_api_rebend");
    ZB_api_FreeTWMemory((void **)&flat);
    PrintPart("rebend", bent);
    PrintBendAngles("rebent bends", bent);
    return 0;
}
