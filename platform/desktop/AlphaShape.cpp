#include "AlphaShape.h"

#include <QImage>

namespace platform::desktop {

namespace {

// The [start, end) runs of one row that pass the threshold.
void rowRuns(const QImage& image, int y, int minimumAlpha, std::vector<std::pair<int, int>>& runs)
{
    runs.clear();
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int width = image.width();
    int x = 0;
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
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = qAlpha(row[x]) >= minimumAlpha ? (row[x] | 0xFF000000u) : 0u;
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::vector<ShapeRect> shapeFromAlpha(const QImage& source, int minimumAlpha)
{
    std::vector<ShapeRect> out;
    if (source.isNull())
        return out;
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    std::vector<std::pair<int, int>> band, runs;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& [start, end] : band)
            out.push_back({start, bandTop, end - start, bottom - bandTop});
    };
    for (int y = 0; y < image.height(); ++y) {
        rowRuns(image, y, minimumAlpha, runs);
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
