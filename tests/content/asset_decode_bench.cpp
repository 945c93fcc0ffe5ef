// Decoding the whole embedded image set with libpng, one thread, into
// BGRA as the show uploads it: the cost the Up-only filter choice is for.
#include <benchmark/benchmark.h>

#include <png.h>

#include <vector>

#include "asset_set.h"

namespace {

void decodeWholeSet(benchmark::State& state) {
    std::vector<unsigned char> pixels(1024 * 1024 * 4);
    size_t bytesIn = 0;
    for (auto _ : state) {
        bytesIn = 0;
        for (int id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
            EmbeddedBlob b = textureBlob(id);
            bytesIn += b.length;
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_memory(&image, b.bytes, b.length);
            image.format = PNG_FORMAT_BGRA;
            png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.counters["MB_in"] = static_cast<double>(bytesIn) / 1e6;
}
BENCHMARK(decodeWholeSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
