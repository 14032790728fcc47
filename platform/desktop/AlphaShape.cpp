#include "AlphaShape.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>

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

namespace {

// Qt's own straight-alpha value of each premultiplied channel value at each
// alpha, asked of its conversion once: its rounding is the one to match.
class Unpremultiplied {
public:
    Unpremultiplied()
    {
        constexpr int levels = 256;
        QImage all(levels, levels, QImage::Format_ARGB32_Premultiplied);
        for (int alpha = 0; alpha < levels; ++alpha)
            for (int v = 0; v < levels; ++v) {
                const int c = std::min(v, alpha);
                all.setPixel(v, alpha, qRgba(c, c, c, alpha));
            }
        const QImage straight = all.convertToFormat(QImage::Format_ARGB32);
        for (int alpha = 0; alpha < levels; ++alpha)
            for (int v = 0; v < levels; ++v)
                m_values[std::size_t(alpha * levels + v)] = std::uint8_t(qRed(straight.pixel(v, alpha)));
    }
    QRgb opaque(QRgb p) const
    {
        const std::uint8_t* row = m_values.data() + std::size_t(qAlpha(p)) * 256;
        return qRgb(row[qRed(p)], row[qGreen(p)], row[qBlue(p)]);
    }

private:
    std::array<std::uint8_t, 256 * 256> m_values{};
};

}

void opaqueInsideShape(const QImage& source, int minimumAlpha, QImage& out)
{
    static const Unpremultiplied unpremultiplied;
    if (source.isNull() || source.format() != QImage::Format_ARGB32_Premultiplied) {
        out = opaqueInsideShape(source, minimumAlpha);
        return;
    }
    // Drawn over the last flattening where nothing else holds it.
    if (out.size() != source.size() || out.format() != QImage::Format_ARGB32_Premultiplied || !out.isDetached())
        out = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Most pixels are wholly opaque or clear; only the edges' need the
        // division that takes back the premultiplication.
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            const int alpha = qAlpha(p);
            row[x] = alpha < minimumAlpha ? 0u : alpha == 255 ? p : unpremultiplied.opaque(p);
        }
    }
}

QImage opaqueInsideShape(const QImage& source, int minimumAlpha)
{
    if (source.isNull())
        return source;
    if (source.format() == QImage::Format_ARGB32_Premultiplied) {
        QImage out;
        opaqueInsideShape(source, minimumAlpha, out);
        return out;
    }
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
    // [0, 4) and [6, 9) within [2, 7) give [2, 4) and [6, 7).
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
    // Takes the run that starts first. Runs that only touch are joined too, [0, 3) and [3, 5) to
    // [0, 5), so equal columns give equal runs and the band comparison holds.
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
        // The open band grows by leaving bandTop alone. If rows 0 to 2 are alike and row 3
        // differs, closeBand(3) emits height 3.
        if (y > 0 && runs == band)
            continue;
        closeBand(y);
        band.swap(runs);
        bandTop = y;
    }
    // No later row closes the last band.
    closeBand(image.height());
    return out;
}

}
