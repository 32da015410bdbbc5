// Shows the textured globe and the walking creature in a window: both models
// loaded, the creature's "Wuson_Walk" looped at 4800 key units a second, a
// camera set, the depth buffer asked for, both drawn every frame. Not run by
// ctest; run it under Xvfb with MOVRA_HOST=sdl and look at a screenshot.
// Arguments: the globe (earth.x, beside earth.jpg) and the creature; by
// default the globe is unpacked from Debian's copy into a temporary folder.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "movra.h"

namespace {

std::string UnpackGlobe() {
    const std::string media = "/usr/share/doc/libirrlicht-dev/media/";
    char dir[] = "/tmp/movra-globe-XXXXXX";
    if (!mkdtemp(dir)) return "";
    gzFile in = gzopen((media + "earth.x.gz").c_str(), "rb");
    FILE* out = std::fopen((std::string(dir) + "/earth.x").c_str(), "wb");
    char buf[65536];
    for (int n; in && out && (n = gzread(in, buf, sizeof buf)) > 0;) std::fwrite(buf, 1, size_t(n), out);
    if (in) gzclose(in);
    if (out) std::fclose(out);
    FILE* src = std::fopen((media + "earth.jpg").c_str(), "rb");
    FILE* dst = std::fopen((std::string(dir) + "/earth.jpg").c_str(), "wb");
    for (size_t n; src && dst && (n = std::fread(buf, 1, sizeof buf, src)) > 0;) std::fwrite(buf, 1, n, dst);
    if (src) std::fclose(src);
    if (dst) std::fclose(dst);
    return std::string(dir) + "/earth.x";
}

}  // namespace

int main(int argc, char** argv) {
    std::string globePath = argc > 1 ? argv[1] : UnpackGlobe();
    std::string creaturePath = argc > 2 ? argv[2] : "/usr/share/assimp/models/X/Testwuson.X";
    ChangeWindowMode(1);
    if (StartUpLibrary() == -1) return 1;
    int globe = LoadXFileModel(globePath.c_str());
    int creature = LoadXFileModel(creaturePath.c_str());
    if (globe == -1 || creature == -1) {
        std::fprintf(stderr, "could not load the models\n");
        ShutDownLibrary();
        return 1;
    }
    SetModelAnimation(creature, "Wuson_Walk", 3);
    SetGraphZBuffer(-2, 1);
    ChangeDrawScreen(-2);
    Vector3 eye{0, 3, -9}, target{0, 1, 0}, up{0, 1, 0};
    Matrix4 view, projection, world;
    BuildLookAtViewMatrix(&view, &eye, &target, &up);
    BuildPerspectiveMatrix(&projection, 0.8f, 0.5f, 100);
    ChangeViewMatrix(&view);
    ChangeProjectionMatrix(&projection);
    int last = GetMsCounter(0);
    while (PumpMessages() != -1) {
        int now = GetMsCounter(0);
        AdvanceModelAnimation(creature, float(now - last) * 4.8f);
        last = now;
        ClearDrawTargets();
        BuildTranslateMatrix(&world, -2.5f, 1.5f, 0);
        ChangeWorldMatrix(&world);
        DrawModel(globe);
        BuildScaleMatrix(&world, 0.5f, 0.5f, 0.5f);
        world.m[12] = 1.5f;
        ChangeWorldMatrix(&world);
        DrawModel(creature);
        PresentScreen();
    }
    return ShutDownLibrary();
}
