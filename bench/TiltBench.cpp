// Drawing a note through a tilt and finding its shapes, as the desktop
// backend does at every landing of every note.

#include "platform/desktop/AlphaShape.h"
#include "platform/desktop/TransformedImage.h"

#include <QImage>

#include <benchmark/benchmark.h>

using platform::AffineTransform;

namespace {

// A one-line note's size, filled with a colour a little transparent at the
// edges, as a balloon is.
QImage note(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(qPremultiply(qRgba(250, 230, 120, 255)));
    for (int x = 0; x < width; ++x) {
        image.setPixel(x, 0, qPremultiply(qRgba(250, 230, 120, 90)));
        image.setPixel(x, height - 1, qPremultiply(qRgba(250, 230, 120, 90)));
    }
    return image;
}

AffineTransform tilt(const QImage& image, float angle)
{
    const float cx = float(image.width()) / 2, cy = float(image.height()) / 2;
    return AffineTransform::identity().translated(cx, cy).rotated(angle).translated(-cx, -cy);
}

void transformImage(benchmark::State& state)
{
    const QImage source = note(int(state.range(0)), int(state.range(1)));
    const AffineTransform relative = tilt(source, 0.12f);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::desktop::transformImage(source, relative).image.constBits());
}
BENCHMARK(transformImage)->Args({200, 40})->Args({200, 300});

// As a bouncing note draws its tilts: each into the pixels of the one
// before, by each way of sampling.
void transformImageOverTheLast(benchmark::State& state)
{
    using platform::desktop::Resampling;
    const auto resampling = Resampling(state.range(2));
    if (!platform::desktop::resamplingAvailable(resampling)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const QImage source = note(int(state.range(0)), int(state.range(1)));
    const AffineTransform tilts[] = {tilt(source, 0.12f), tilt(source, -0.08f)};
    QImage last;
    int i = 0;
    for (auto _ : state) {
        last = platform::desktop::transformImageWith(resampling, source, tilts[i++ % 2], QSize(), std::move(last)).image;
        benchmark::DoNotOptimize(last.constBits());
    }
}
BENCHMARK(transformImageOverTheLast)
    ->ArgNames({"w", "h", "avx2"})
    ->Args({200, 40, int(platform::desktop::Resampling::Portable)})
    ->Args({200, 40, int(platform::desktop::Resampling::Avx2)})
    ->Args({200, 300, int(platform::desktop::Resampling::Portable)})
    ->Args({200, 300, int(platform::desktop::Resampling::Avx2)});

void inputShapeOfATilt(benchmark::State& state)
{
    const QImage shown = platform::desktop::transformImage(note(200, 40), tilt(note(200, 40), 0.12f)).image;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::desktop::shapeFromAlpha(shown, 1).data());
}
BENCHMARK(inputShapeOfATilt);

// Without a compositor a tilt is also flattened for its bounding shape.
void flatteningOfATilt(benchmark::State& state)
{
    const QImage shown = platform::desktop::transformImage(note(200, 40), tilt(note(200, 40), 0.12f)).image;
    QImage out;
    for (auto _ : state) {
        platform::desktop::opaqueInsideShape(shown, 128, out);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(flatteningOfATilt);

}
