// The sound fuzz targets read the project's leak suppressions
// (tools/lsan.supp): libvorbisfile 1.3.7 itself loses a few bytes inside
// ov_open_callbacks on some damaged streams, which is not ours to free.
#pragma once

extern "C" const char* __lsan_default_options() {
    return "suppressions=" MOVRA_SOURCE_DIR "/tools/lsan.supp:print_suppressions=0";
}
