#include "AlphaShape.h"

#include <QImage>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::desktop {

namespace {

// The first column from `x` on whose alpha passes (or fails) the threshold,
// or `width`. A row of a note is a few long runs: four pixels are looked at
// at once.
int findAlpha(const QRgb* row, int x, int width, int minimumAlpha, bool passing)
{
#if defined(__SSE2__)
    // Alphas are 0 to 255: a signed comparison is exact.
    const __m128i below = _mm_set1_epi32(minimumAlpha - 1);
    const int wanted = passing ? 0 : 0xF;
    for (; x + 4 <= width; x += 4) {
        const __m128i alpha = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), 24);
        const int passes = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(alpha, below)));
        if (passes != wanted)
            return x + __builtin_ctz(unsigned(passes ^ wanted));
    }
#endif
    while (x < width && (qAlpha(row[x]) >= minimumAlpha) != passing)
        ++x;
    return x;
}

// The [start, end) runs of one row that pass the threshold.
void rowRuns(const QImage& image, int y, int minimumAlpha, std::vector<std::pair<int, int>>& runs)
{
    runs.clear();
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int width = image.width();
    int x = 0;
    while (x < width) {
        const int start = findAlpha(row, x, width, minimumAlpha, true);
        x = findAlpha(row, start, width, minimumAlpha, false);
        if (x > start)
            runs.emplace_back(start, x);
    }
}

}

QImage opaqueInsideShape(const QImage& source, int minimumAlpha)
{
    if (source.isNull())
        return source;
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    const int width = out.width();
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qAlpha(row[x]) >= minimumAlpha ? (row[x] | 0xFF000000u) : 0u;
    }
    // Every pixel is now opaque or clear, which read the same premultiplied.
    out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

namespace {

using Runs = std::vector<std::pair<int, int>>;

// The columns in both sets of runs, or in either.
void combineRuns(const Runs& a, const Runs& b, BandRule rule, Runs& out)
{
    out.clear();
    std::size_t i = 0, j = 0;
    if (rule == BandRule::Within) {
        while (i < a.size() && j < b.size()) {
            const int start = std::max(a[i].first, b[j].first);
            const int end = std::min(a[i].second, b[j].second);
            if (start < end)
                out.emplace_back(start, end);
            // The run that ends first can meet nothing further on.
            if (a[i].second < b[j].second)
                ++i;
            else
                ++j;
        }
        return;
    }
    while (i < a.size() || j < b.size()) {
        const bool fromA = j == b.size() || (i < a.size() && a[i].first <= b[j].first);
        const std::pair<int, int> next = fromA ? a[i++] : b[j++];
        if (!out.empty() && next.first <= out.back().second)
            out.back().second = std::max(out.back().second, next.second);
        else
            out.push_back(next);
    }
}

}

std::vector<ShapeRect> shapeFromAlpha(const QImage& source, int minimumAlpha, int bandRows, BandRule rule)
{
    std::vector<ShapeRect> out;
    if (source.isNull())
        return out;
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bandRows = std::max(bandRows, 1);

    Runs band, runs, row, combined;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& [start, end] : band)
            out.push_back({start, bandTop, end - start, bottom - bandTop});
    };
    for (int y = 0; y < image.height(); y += bandRows) {
        const int last = std::min(y + bandRows, image.height());
        rowRuns(image, y, minimumAlpha, runs);
        for (int r = y + 1; r < last; ++r) {
            rowRuns(image, r, minimumAlpha, row);
            combineRuns(runs, row, rule, combined);
            runs.swap(combined);
        }
        if (y > 0 && runs == band)
            continue;
        closeBand(y);
        band.swap(runs);
        bandTop = y;
    }
    closeBand(image.height());
    return out;
}

}
