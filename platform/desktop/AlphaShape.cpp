/*
 * Turns an image's alpha channel into rectangles for a window shape, and makes an image without
 * partial alpha to go with it. Each row is reduced to column runs, the rows of a band are joined
 * by the chosen rule, and neighbouring bands with equal runs become one set of taller rectangles.
 * Both functions pass a pixel by the same test, so with one threshold and single-row bands the
 * opaque pixels are exactly those the shape covers.
 */
#include "AlphaShape.h"

#include <QImage>

#include <algorithm>

namespace platform::desktop {

namespace {

// The [start, end) runs of one row that pass the threshold.
void rowRuns(const QImage& image, int y, int minimumAlpha, std::vector<std::pair<int, int>>& runs)
{
    runs.clear();
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int width = image.width();
    int x = 0;
    // With a minimum of 128, the alphas 0, 200, 255, 10, 130 give [1, 3) and [4, 5). Runs come out
    // in rising order and never touch; combineRuns needs that order.
    while (x < width) {
        while (x < width && qAlpha(row[x]) < minimumAlpha)
            ++x;
        const int start = x;
        while (x < width && qAlpha(row[x]) >= minimumAlpha)
            ++x;
        if (x > start)
            runs.emplace_back(start, x);
    }
}

}

QImage opaqueInsideShape(const QImage& source, int minimumAlpha)
{
    if (source.isNull())
        return source;
    // Not premultiplied, so a half-covered pixel has its full colour back before its alpha is
    // raised.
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
