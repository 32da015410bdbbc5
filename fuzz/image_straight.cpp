// Fuzz target: the JPEG and PNG readers decoding straight into rows of
// exactly the picture's size (3 or 4 bytes a pixel, with or without an
// alpha plane, as the first byte chooses), so that a row written past its
// end or a target left open shows.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "graphics/image_load.h"

namespace {

class MemoryRows : public StraightTarget {
public:
    MemoryRows(int bytes, bool plane) : bytes_(bytes), plane_(plane) {}
    ~MemoryRows() override { Free(); }
    int BytesPerPixel() const override { return bytes_; }
    bool Open(int width, int height, bool alpha, StraightRows* rows) override {
        if (open_ || size_t(width) * height > (1u << 22)) return false;
        width_ = width, height_ = height;
        pixels_ = static_cast<uint8_t*>(std::malloc(size_t(width) * height * bytes_));
        if (alpha && plane_) alpha_ = static_cast<uint8_t*>(std::malloc(size_t(width) * height));
        rows->pixels = pixels_;
        rows->pitch = width * bytes_;
        rows->alpha = alpha_;
        rows->alphaPitch = width;
        open_ = true;
        return true;
    }
    void Finish() override {
        if (!open_) std::abort();
        // The fourth bytes end as 0.
        for (size_t i = 3; bytes_ == 4 && i < size_t(width_) * height_ * 4; i += 4)
            if (pixels_[i] != 0) std::abort();
        if (alpha_) {
            volatile uint8_t last = alpha_[size_t(width_) * height_ - 1];
            (void)last;
        }
        Free();
    }
    void Abandon() override {
        if (!open_) std::abort();
        Free();
    }

private:
    void Free() {
        std::free(pixels_);
        std::free(alpha_);
        pixels_ = alpha_ = nullptr;
        open_ = false;
    }
    int bytes_;
    bool plane_;
    bool open_ = false;
    int width_ = 0, height_ = 0;
    uint8_t* pixels_ = nullptr;
    uint8_t* alpha_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    MemoryRows target(data[0] & 1 ? 4 : 3, (data[0] & 2) != 0);
    MemoryStream* stream = OpenMemoryStream(data + 1, int(size - 1));
    ImageSource source{*GetMemoryStreamOps(), stream};
    for (auto reader : {ReadJpegImageStraight, ReadPngImageStraight}) {
        source.ops.Seek(source.stream, 0, SEEK_SET);
        GraphImage image{};
        if (reader(&source, &image, &target) == 0) FreeGraphImage(&image);
    }
    CloseMemoryStream(stream);
    return 0;
}
