// The software half's storage: surface data (references, check ids, the
// nested lock, memory placement, colour keys, Z buffers), image parts
// (sharing, the used range, screen locks), copies of images into graphs and
// derived graphs, chip maps and tiles, read-back, restore and clearing.
#include "tables_fixture.h"

using namespace tablestest;

namespace {

// A creation format with only the alpha flag, the system-memory flag and the colour depth set by
// position; the other three fields stay zero, and anything else seen later on the stored format
// was set by AddSurfaceData.
SurfaceCreateFormat Plain(int bits, int alpha = 0, int systemMem = 0) {
    return SurfaceCreateFormat{0, uint8_t(alpha), 0, uint8_t(systemMem), 0, uint8_t(bits)};
}

SurfaceData* SurfaceOfGraph(int graph) {
    GraphRecord* g = GetGraphRecord(graph);
    return GetSurfaceData(GetImagePartRecord(g->StorageHandles[0])->Surface);
}

}  // namespace

TEST_F(Tables, SurfaceDataReferencesLocksAndPlacement) {
    StartFull();
    SurfaceCreateFormat f = Plain(32);
    int s = AddSurfaceData(1, 16, 16, 0x00FF00, &f);
    ASSERT_GT(s, 0);
    EXPECT_EQ(s >> 27, 7);
    // Reference counts start at 1, and each call returns the new count; reaching 0 does not remove
    // the entry, since the lock below still succeeds and removal only comes with
    // DeleteSurfaceData.
    EXPECT_EQ(AddSurfaceDataRef(s), 2);
    EXPECT_EQ(ReleaseSurfaceDataRef(s), 1);
    EXPECT_EQ(ReleaseSurfaceDataRef(s), 0);

    int pitch = 0, pitch2 = 0;
    void *bits = nullptr, *bits2 = nullptr;
    EXPECT_EQ(LockSurfaceData(s, &pitch, &bits), 0);
    // A second lock is refused with -1 but still hands back the same pitch and bits, and it still
    // nests: with the null-pitch call at 133 there are three locks, so two unlocks leave the
    // surface locked and only the third releases it.
    EXPECT_EQ(LockSurfaceData(s, &pitch2, &bits2), -1);
    EXPECT_EQ(bits2, bits);
    EXPECT_EQ(pitch2, pitch);
    EXPECT_EQ(LockSurfaceData(s, nullptr, &bits2), -1);
    EXPECT_EQ(UnlockSurfaceData(s), 0);
    EXPECT_EQ(UnlockSurfaceData(s), 0);
    EXPECT_TRUE(GetSurfaceData(s)->Surface->Locked());
    EXPECT_EQ(UnlockSurfaceData(s), 0);
    EXPECT_FALSE(GetSurfaceData(s)->Surface->Locked());
    // An unlock with no lock left returns -1.
    EXPECT_EQ(UnlockSurfaceData(s), -1);
    // The colour key is the screen value of the transparent colour.
    platform::ColorKey key{};
    // With a 32-bit surface the source colour key is the transparent colour unchanged.
    GetSurfaceData(s)->Surface->GetColorKey(platform::DDCKEY_SRCBLT, &key);
    EXPECT_EQ(key.low, 0x00FF00u);
    EXPECT_EQ(DeleteSurfaceData(s), 0);
    EXPECT_EQ(GetSurfaceData(s), nullptr);
    EXPECT_EQ(LockSurfaceData(s, &pitch, &bits), -1);

    // Wider than the screen: system memory, and no Z buffer there.
    int wide = AddSurfaceData(1, 641, 2, 0, &f);
    // 641 columns is one more than the 640-wide screen, so the surface goes to system memory even
    // though the format asked for none, and a Z buffer is refused there.
    EXPECT_EQ(GetSurfaceData(wide)->Format.SystemMemFlag, 1);
    EXPECT_EQ(SetSurfaceDataZBuffer(wide, 1), -1);
    int narrow = AddSurfaceData(1, 640, 2, 0, &f);
    EXPECT_EQ(GetSurfaceData(narrow)->Format.SystemMemFlag, 0);
    EXPECT_EQ(GetSurfaceData(narrow)->Format.DrawValid, 1);
    // Turning the Z buffer off when there is none succeeds; turning it on makes the Z surface.
    EXPECT_EQ(SetSurfaceDataZBuffer(narrow, 0), 0);
    EXPECT_EQ(SetSurfaceDataZBuffer(narrow, 1), 0);
    EXPECT_NE(GetSurfaceData(narrow)->ZSurface, nullptr);
    // Releasing only the platform surface keeps the entry and its settings; locks fail until
    // CreateSurfaceDataSurface remakes it, and the Z flag kept in the entry brings the Z surface
    // back too.
    ReleaseSurfaceDataSurface(narrow);
    EXPECT_EQ(GetSurfaceData(narrow)->Surface, nullptr);
    EXPECT_EQ(LockSurfaceData(narrow, &pitch, &bits), -1);
    EXPECT_EQ(CreateSurfaceDataSurface(narrow), 0);
    EXPECT_NE(GetSurfaceData(narrow)->ZSurface, nullptr);  // made again with it
    DeleteSurfaceData(wide);
    DeleteSurfaceData(narrow);
    // Textures need a running Direct3D; the failure is logged and uses an id.
    SurfaceCreateFormat tex{1, 1, 1, 0, 0, 16};
    EXPECT_EQ(AddSurfaceData(1, 8, 8, 0, &tex), -1);
    EXPECT_NE(Log().find("DrawValid:1  AlphaChFlag0  AlphaTestFlag:0  ColorBitDepth:16"), std::string::npos);
}

TEST_F(Tables, EightBitSurfacesKeyOnZeroAndTheGraphFormatIs24Bit) {
    // Full screen at 8 bits.
    Start(false, 8, 640, 480, 8);
    SurfaceCreateFormat f = Plain(8);
    int s = AddSurfaceData(1, 4, 4, 0x123456, &f);
    // The key starts at {9, 9}, so reading 0 proves the call wrote it: at 8 bits the key is 0
    // whatever transparent colour was asked for.
    platform::ColorKey key{9, 9};
    GetSurfaceData(s)->Surface->GetColorKey(platform::DDCKEY_SRCBLT, &key);
    EXPECT_EQ(key.low, 0u);
    ColorFormat cf{};
    EXPECT_EQ(G_DDraw_GetGraphColorFormat(&cf, nullptr), 0);
    EXPECT_EQ(cf.BitsPerPixel, 24);
    EXPECT_EQ(cf.RedMask, 0xFF0000u);
    EXPECT_EQ(cf.GreenMask, 0xFF00u);
    EXPECT_EQ(cf.BlueMask, 0xFFu);
    // A null format pointer is refused.
    EXPECT_EQ(G_DDraw_GetGraphColorFormat(nullptr, nullptr), -1);
    DeleteSurfaceData(s);
}

TEST_F(Tables, ImagePartsShareSurfacesAndReuseSlots) {
    StartFull();
    SurfaceCreateFormat f = Plain(32);
    const int surfaces = CountSurfaceData();
    int base = GImageParts.usedRange;
    int parent = AddBmpData(64, 64, 0, 0, -1, nullptr, 0, 0, &f);
    ASSERT_GT(parent, 0);
    EXPECT_EQ(parent >> 27, 5);
    int child = AddBmpData(8, 8, 0, 0, -1, GetImagePartRecord(parent), 10, 20, &f);
    EXPECT_EQ(GetImagePartRecord(child)->Surface, GetImagePartRecord(parent)->Surface);
    // The child at (10, 20) of the parent shares its surface, so only one surface data entry is
    // added for both.
    EXPECT_EQ(CountSurfaceData(), surfaces + 1);
    int flag = 5;
    // The flag is cleared to 0 now and set to 1 when the part is deleted.
    SetImagePartDeletedFlag(parent, &flag);
    EXPECT_EQ(flag, 0);
    int surface = GetImagePartRecord(parent)->Surface;
    EXPECT_EQ(DeleteImagePart(parent), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(GetSurfaceData(surface)->RefCount, 1);
    // The parent's handle is stale after deletion, so the second delete changes no count.
    EXPECT_EQ(DeleteImagePart(parent), 0);  // stale: nothing happens
    EXPECT_EQ(GetSurfaceData(surface)->RefCount, 1);
    EXPECT_EQ(DeleteImagePart(child), 0);
    // The child held the last reference, so deleting it frees the shared surface, and the used
    // range shrinks back to where it began.
    EXPECT_EQ(GetSurfaceData(surface), nullptr);
    EXPECT_EQ(GImageParts.usedRange, base);
    // The 3001st part is refused with its log line; parts share one surface.
    int first = AddBmpData(4, 4, 0, 0, -1, nullptr, 0, 0, &f);
    std::vector<int> parts{first};
    // Every extra part is a 1x1 child of the first, so the whole table fills while only one
    // surface is made.
    while (GImageParts.liveCount < kImagePartCapacity)
        parts.push_back(AddBmpData(1, 1, 0, 0, -1, GetImagePartRecord(first), 0, 0, &f));
    EXPECT_EQ(AddBmpData(1, 1, 0, 0, -1, GetImagePartRecord(first), 0, 0, &f), -1);
    EXPECT_NE(Log().find("２Ｄグラフィックの量が許容量を越えました\n"), std::string::npos);
    int freed = parts[5];
    DeleteImagePart(freed);
    int again = AddBmpData(1, 1, 0, 0, -1, GetImagePartRecord(first), 0, 0, &f);
    // A freed slot is reused: the low 16 bits (the slot) match, but the whole handle differs
    // because its check id has moved on, so the old handle stays stale.
    EXPECT_EQ(again & 0xFFFF, freed & 0xFFFF);
    EXPECT_NE(again, freed);
    for (int p : parts) DeleteImagePart(p);
    DeleteImagePart(again);
}

TEST_F(Tables, ScreenLocksDisableDrawingUntilTheLastOneGoes) {
    StartFull();
    int g = CreateBlankGraph(8, 8);
    int p1 = 0, p2 = 0;
    void *b1 = nullptr, *b2 = nullptr;
    EXPECT_EQ(LockGraphPixels(-2, &p1, &b1), 0);
    // As with surface data the second lock is refused but gives the same pointer and pitch; unlike
    // surface data it does not nest, since one unlock at 247 ends it and the next returns -1.
    EXPECT_EQ(LockGraphPixels(-2, &p2, &b2), -1);
    EXPECT_EQ(b2, b1);
    EXPECT_EQ(p2, p1);
    EXPECT_EQ(GetDrawState()->DrawDisabled, 1);
    // A copy into a part while a screen is locked does nothing.
    Image32 red(8, 8, 0xFF0000);
    GraphRecord* r = GetGraphRecord(g);
    platform::RECT all{0, 0, 8, 8};
    EXPECT_EQ(
        BltImageRectToImagePart(nullptr, nullptr, nullptr, &all, 0, 0, r->StorageHandles[0], 0, &red.image, nullptr),
        0);
    // Locking and unlocking screen -4 meanwhile leaves drawing disabled while -2 is still held.
    EXPECT_EQ(LockGraphPixels(-4, &p1, &b1), 0);
    EXPECT_EQ(UnlockGraphPixels(-4), 0);
    EXPECT_EQ(GetDrawState()->DrawDisabled, 1);
    EXPECT_EQ(UnlockGraphPixels(-2), 0);
    EXPECT_EQ(GetDrawState()->DrawDisabled, 0);
    EXPECT_EQ(UnlockGraphPixels(-2), -1);
    // The copy made during the lock left the graph black.
    EXPECT_EQ(GraphPixel(g, 0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(LockGraphPixels(-3, &p1, &b1), 0);
    EXPECT_EQ(UnlockGraphPixels(-3), 0);
}

TEST_F(Tables, ImagesLandInTheirPartsAndDerivedGraphsKeepTheirPlace) {
    StartFull();
    int g = CreateBlankGraph(200, 10);
    Image32 src(50, 10, 0x00AA00);
    platform::RECT rect{0, 0, 50, 10};
    GraphRecord* r = GetGraphRecord(g);
    ASSERT_EQ(G_DDraw_BltImageRectToGraph(nullptr, nullptr, nullptr, &rect, 180, 0, r, 0, &src.image, nullptr), 0);
    int written = 0;
    for (int x = 0; x < 200; ++x) written += (GraphPixel(g, x, 3) & 0xFFFFFF) == 0x00AA00;
    // Only columns 180 to 199 fit in the 200-wide graph, so 20 of the 50 source columns are
    // written and column 179 is untouched.
    EXPECT_EQ(written, 20);
    EXPECT_EQ(GraphPixel(g, 179, 3) & 0xFFFFFF, 0u);
    // A destination left of the graph: the rectangle is cut on both sides,
    // never past the part's right edge.
    Image32 wide(250, 10, 0x0000CC);
    // Each top-row pixel holds its own source x, so the graph pixels show which source columns
    // arrived.
    for (int x = 0; x < 250; ++x) wide.pixels[size_t(x)] = uint32_t(x);
    platform::RECT all{0, 0, 250, 10};
    ASSERT_EQ(G_DDraw_BltImageRectToGraph(nullptr, nullptr, nullptr, &all, -30, 0, r, 0, &wide.image, nullptr), 0);
    // At x = -30 source columns 0 to 29 fall left of the graph, so graph x 0 gets source 30 and
    // graph x 199 gets source 229; source columns 230 to 249 are cut at the right edge.
    EXPECT_EQ(GraphPixel(g, 0, 0) & 0xFFFFFF, 30u);
    EXPECT_EQ(GraphPixel(g, 199, 0) & 0xFFFFFF, 229u);

    // A graph derived at (30, 40) of a parent: copies into it land there.
    int parent = CreateBlankGraph(100, 100);
    GraphRecord* child = nullptr;
    // A 20x20 record without storage of its own, given storage from the parent below.
    int derived = AllocGraphHandle(20, 20, 0, &child, 0);
    ASSERT_EQ(G_DDraw_DeriveGraphStorage(child, 30, 40, 20, 20, GetGraphRecord(parent)), 0);
    // At (90, 90) a 20x20 area would reach 110, past the parent's 100, so it is refused.
    EXPECT_EQ(G_DDraw_DeriveGraphStorage(child, 90, 90, 20, 20, GetGraphRecord(parent)), -1);
    Image32 blue(20, 20, 0x0000FF);
    ASSERT_EQ(G_DDraw_BltImageToGraph(nullptr, nullptr, nullptr, 0, 0, child, 0, &blue.image, nullptr), 0);
    EXPECT_EQ(GraphPixel(parent, 30, 40) & 0xFFFFFF, 0x0000FFu);
    // Pixels (30, 40) to (49, 59) of the parent are blue and (50, 60) is not, so the copy covered
    // exactly the derived area.
    EXPECT_EQ(GraphPixel(parent, 49, 59) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(GraphPixel(parent, 0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(GraphPixel(parent, 50, 60) & 0xFFFFFF, 0u);
    // The derived graph as a draw target starts at its place too.
    ChangeDrawScreen(derived);
    EXPECT_EQ(GetDrawState()->TargetPlace.left, 30);
    EXPECT_EQ(GetDrawState()->TargetPlace.top, 40);
    ClearDrawTargets();
    EXPECT_EQ(GraphPixel(parent, 30, 40) & 0xFFFFFF, 0u);
    ChangeDrawScreen(-2);
    DeleteGraphHandle(parent, 0);
    // Deleting the parent does not free the surface while the derived part still references it.
    EXPECT_NE(SurfaceOfGraph(derived), nullptr);  // still held by the derived part
    DeleteGraphHandle(derived, 0);
}

TEST_F(Tables, AlphaPlaneIsOpaqueWithoutAnAlphaSource) {
    StartFull();
    // The flag applies to graphs made while it is set; it is turned off again straight after.
    SetNewGraphAlphaChFlag(1);
    int g = CreateBlankGraph(6, 4);
    SetNewGraphAlphaChFlag(0);
    SurfaceData* sd = SurfaceOfGraph(g);
    ASSERT_NE(sd->AlphaPlane, nullptr);
    // A new alpha plane starts at 0.
    EXPECT_EQ(sd->AlphaPlane[0], 0);
    Image32 src(6, 4, 0x102030);
    G_DDraw_BltImageToGraph(nullptr, nullptr, nullptr, 0, 0, GetGraphRecord(g), 0, &src.image, nullptr);
    // The Image32 format has no alpha mask, so all 6x4 = 24 entries become 255.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(sd->AlphaPlane[i], 255) << i;
    // An image with alpha gives its own.
    Image32 withAlpha(6, 4, 0x80102030);
    withAlpha.image.format.AlphaWidth = 8;
    withAlpha.image.format.AlphaShift = 24;
    withAlpha.image.format.AlphaMask = 0xFF000000u;
    G_DDraw_BltImageToGraph(nullptr, nullptr, nullptr, 0, 0, GetGraphRecord(g), 0, &withAlpha.image, nullptr);
    // Pixel values 0x80102030 under a 0xFF000000 alpha mask give alpha 0x80.
    EXPECT_EQ(sd->AlphaPlane[7], 0x80);
}

TEST_F(Tables, ChipMapDrawsItsCellsAndSkipsWhatNamesNoChip) {
    StartFull();
    int a = CreateBlankGraph(16, 8), b = CreateBlankGraph(4, 4);
    TableSwap swap;
    MOVRA_RECORD(0, 14, DrawGraph);
    GraphRecord* chips[2] = {GetGraphRecord(a), GetGraphRecord(b)};
    const int map[8] = {0, -1, 1, 99, 1, 0, -1, -7};
    // Cells step 16 across and 8 down, so map cell (2, 0) lands at 10 + 2*16 = 42 and row 1 at 20
    // + 8 = 28; the -1 cells make no call, and each call ends with the trailing 1 passed here.
    EXPECT_EQ(G_DDraw_DrawChipMap(10, 20, 3, 2, map, 4, 2, chips, 1), 0);
    std::string ga = " g" + std::to_string(a) + " 1", gb = " g" + std::to_string(b) + " 1";
    std::vector<std::string> want = {"0:14 10 20" + ga, "0:14 42 20" + gb, "0:14 10 28" + gb, "0:14 26 28" + ga};
    EXPECT_EQ(Calls(), want);
    Calls().clear();
    GraphRecord* holes[2] = {GetGraphRecord(a), nullptr};
    const int second[2] = {1, 0};
    // Map entry 1 names a null chip and is skipped, so only the cell naming graph a is drawn.
    EXPECT_EQ(G_DDraw_DrawChipMap(0, 0, 2, 1, second, 2, 2, holes, 0), 0);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(Tables, TiledDrawCoversTheRectangleWithAnOddGridAndKeepsTheArea) {
    StartFull();
    ChangeDrawScreen(-2);
    ChangeDrawArea(0, 0, 500, 400);
    int g = CreateBlankGraph(32, 32);
    TableSwap swap;
    MOVRA_RECORD(0, 15, DrawExtendGraph);
    MOVRA_RECORD(0, 17, DrawModiGraph);
    EXPECT_EQ(DrawTiledGraph(0, 0, 100, 100, 0, 0, 1.0, 0.0, g, 0), 0);
    // A 100x100 rectangle of 32-pixel tiles at scale 1 gives a 7x7 grid of 49 extended draws.
    ASSERT_EQ(Calls().size(), 49u);
    // n = 7: the grid starts 3.5 tiles left of and above the centre.
    std::string gs = " g" + std::to_string(g) + " 0";
    // The centre is 50, and 50 - 3.5*32 = -62, so the first tile spans -62 to -30; the last is six
    // steps further, 130 to 162.
    EXPECT_EQ(Calls()[0], "0:15 -62 -62 -30 -30" + gs);
    EXPECT_EQ(Calls()[48], "0:15 130 130 162 162" + gs);
    // The draw area set at 340 is back afterwards.
    EXPECT_EQ(Area().right, 500);
    EXPECT_EQ(Area().bottom, 400);
    Calls().clear();
    EXPECT_EQ(DrawTiledGraph(0, 0, 100, 100, 0, 0, -1.0, 0.0, g, 0), 0);
    EXPECT_EQ(Calls().size(), 255u * 255u);  // scale 0.0001, capped
    Calls().clear();
    // With an angle the tiles go through DrawModiGraph (slot 17) rather than DrawExtendGraph.
    EXPECT_EQ(DrawTiledGraph(0, 0, 100, 100, 5, 5, 1.0, 0.3, g, 0), 0);
    EXPECT_EQ(Calls().size(), 49u);
    EXPECT_EQ(Calls()[0].substr(0, 4), "0:17");
}

TEST_F(Tables, ReadBackRefusesBadRectanglesAndCopiesTheTarget) {
    StartFull();
    ChangeDrawScreen(-2);
    int g = CreateBlankGraph(10, 10);
    // A zero-width rectangle, one wider than the 10-wide graph, and one with a negative left edge
    // are each refused.
    EXPECT_EQ(GetDrawScreenGraph(5, 5, 5, 8, g, 1), -1);
    EXPECT_EQ(GetDrawScreenGraph(0, 0, 11, 5, g, 1), -1);
    EXPECT_EQ(GetDrawScreenGraph(-1, 0, 5, 5, g, 1), -1);
    screentest::PutPixel(-2, 102, 53, 0x00345678);
    ASSERT_EQ(GetDrawScreenGraph(100, 50, 110, 60, g, 1), 0);
    // Screen pixel (102, 53) sits 2 right and 3 down of the rectangle's corner, so it lands at
    // graph (2, 3).
    EXPECT_EQ(GraphPixel(g, 2, 3) & 0xFFFFFF, 0x345678u);
    // At the screen's edge only what lies on it is copied.
    ASSERT_EQ(GetDrawScreenGraph(635, 475, 640, 480, g, 1), 0);
}

TEST_F(Tables, ClearingAGraphTargetFillsDepthAndColour) {
    StartFull();
    int g = CreateBlankGraph(8, 8);
    Image32 white(8, 8, 0xFFFFFF);
    G_DDraw_BltImageToGraph(nullptr, nullptr, nullptr, 0, 0, GetGraphRecord(g), 0, &white.image, nullptr);
    // The graph was filled white first, so the clear can be seen to reach colour as well as depth.
    ASSERT_EQ(SetGraphZBuffer(g, 1), 0);
    SurfaceData* sd = SurfaceOfGraph(g);
    ASSERT_NE(sd->ZSurface, nullptr);
    ChangeDrawScreen(g);
    EXPECT_EQ(ClearDrawTargets(), 0);
    const platform::Surface* z = sd->ZSurface;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint16_t depth;
            // Each depth value is 2 bytes at its row's pitch offset, and every one must read
            // 0xFFFF after the clear.
            std::memcpy(&depth, z->Pixels() + y * z->Pitch() + x * 2, 2);
            ASSERT_EQ(depth, 0xFFFF);
            ASSERT_EQ(GraphPixel(g, x, y) & 0xFFFFFF, 0u);
        }
}

TEST_F(Tables, SharedSurfaceLostIsReportedOnceAndRestoredGraphsAreMarked) {
    StartFull();
    int parent = CreateBlankGraph(16, 16);
    GraphRecord* child = nullptr;
    AllocGraphHandle(4, 4, 0, &child, 0);
    G_DDraw_DeriveGraphStorage(child, 0, 0, 4, 4, GetGraphRecord(parent));
    platform::LoseAllSurfaces();
    // Parent and child share one lost surface: restoring the parent first returns -1, restoring
    // the child succeeds, and after that the parent's restore returns 0.
    EXPECT_EQ(G_DDraw_RestoreGraphStorage(GetGraphRecord(parent)), -1);
    EXPECT_EQ(G_DDraw_RestoreGraphStorage(child), 0);
    EXPECT_EQ(G_DDraw_RestoreGraphStorage(GetGraphRecord(parent)), 0);
    // Static so the capture-less lambda, which converts to a plain function pointer, can still
    // count calls.
    static int restored;
    restored = 0;
    SetGraphRestoreHandler([] { ++restored; });
    MarkGraphsLostAndRestore();
    // The handler runs once for the whole pass, while both graphs on the shared surface are marked
    // lost.
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(GetGraphRecord(parent)->LostFlag, 1);
    EXPECT_EQ(child->LostFlag, 1);
}

TEST_F(Tables, SurfaceDataTableRefusesThe12001stAndReusesTheLowestSlot) {
    StartFull();
    // 1x1 surfaces in system memory, so filling the table to capacity is cheap.
    SurfaceCreateFormat f = Plain(32, 0, 1);
    std::vector<int> made;
    while (CountSurfaceData() < kSurfaceDataCapacity) {
        int s = AddSurfaceData(1, 1, 1, 0, &f);
        ASSERT_GT(s, 0);
        made.push_back(s);
    }
    int nextId = GGraphics.SurfaceDatas.nextCheckId;
    EXPECT_EQ(AddSurfaceData(1, 1, 1, 0, &f), -1);
    EXPECT_NE(Log().find("サーフェスのデータ数が許容量を越えました。\n"), std::string::npos);
    EXPECT_EQ(GGraphics.SurfaceDatas.nextCheckId, nextId);  // a refusal uses no id
    int freed = made[777];
    DeleteSurfaceData(freed);
    int again = AddSurfaceData(1, 1, 1, 0, &f);
    EXPECT_EQ(again & 0xFFFF, freed & 0xFFFF);
    // The check id sits in 11 bits from bit 16; the reused slot takes the id left unused by the
    // refusal.
    EXPECT_EQ((again >> 16) & 0x7FF, nextId);
    // A surface that cannot be made uses its id up and keeps nothing.
    DeleteSurfaceData(again);
    platform::FailNextSurfaceCreations(2);
    EXPECT_EQ(AddSurfaceData(1, 1, 1, 0, &f), -1);
    // again took nextId, so landing on nextId + 2 means the failed add used exactly one id,
    // wrapping at 2048 to match the 11-bit field.
    EXPECT_EQ(GGraphics.SurfaceDatas.nextCheckId, (nextId + 2) % 2048);
    // The failed add kept no entry, so the count stays one below capacity with again deleted.
    EXPECT_EQ(CountSurfaceData(), kSurfaceDataCapacity - 1);
    for (int s : made)
        if (s != freed) DeleteSurfaceData(s);
}
