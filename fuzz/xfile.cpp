// Fuzz target: any bytes as an X-file model, loaded from a folder without
// pictures, every animation set played at a few clocks and drawn, then the
// model and the graphs its textures made released. Seeds: Debian's sample X
// files and the test fixtures (tests/model/make_xfiles.py), run with
// -max_len=65536 and the dictionary fuzz/xfile.dict.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_library.h"
#include "model/model_data.h"
#include "movra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartLibraryForFuzzing("xfile"), true);
    (void)started;
    FILE* f = std::fopen("model.x", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    int m = LoadXFileModel("model.x");
    if (m >= 0) {
        DrawModel(m);
        std::vector<std::string> sets;
        for (movra::model::ModelNode* n = movra::model::GetModel(m)->firstNode; n; n = n->nextInModel)
            if (n->type == movra::model::kAnimationSet) sets.push_back(n->name);
        for (const std::string& set : sets) {
            SetModelAnimation(m, set.c_str(), 3);
            for (float step : {0.0f, 1.0f, 37.5f, 1000.0f, 1e9f}) {
                AdvanceModelAnimation(m, step);
                DrawModel(m);
            }
            StopModelAnimation(m);
        }
        DeleteModel(m);
    }
    DeleteAllGraphHandles(0);
    return 0;
}
