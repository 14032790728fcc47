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
