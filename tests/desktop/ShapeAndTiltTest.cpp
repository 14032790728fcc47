// Window shapes from alpha and images turned through a transform: pure image
// work, no server needed.

#include "platform/desktop/AlphaShape.h"
#include "platform/desktop/TransformedImage.h"
#include "platform/desktop/X11WindowImage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using platform::AffineTransform;
using platform::desktop::ShapeRect;
using platform::desktop::shapeFromAlpha;
using platform::desktop::transformImage;

namespace {

// Rows of a small image as text: '#' opaque, '+' half transparent, '.' clear.
QImage imageFrom(const std::vector<const char*>& rows)
{
    // The first row sets the width, so there must be at least one row, and every row must be as
    // long as the first.
    QImage q(int(std::strlen(rows[0])), int(rows.size()), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x) {
            const char c = rows[std::size_t(y)][x];
            // Pixels are stored as given, so each colour must already be premultiplied: red 100 at
            // alpha 100 is full red, and no channel may exceed its alpha. Alpha 100 lies between
            // the two thresholds tried below, passing 1 but not 128.
            q.setPixel(x, y, c == '#' ? qRgba(255, 0, 0, 255) : c == '+' ? qRgba(100, 0, 0, 100) : qRgba(0, 0, 0, 0));
        }
    return q;
}

// The results are compared as whole lists, so the order counts too: bands from top to bottom, and
// within a band the runs from left to right.
TEST(AlphaShape, RunsOfEachRowMergedIntoBands)
{
    struct Row {
        const char* name;
        std::vector<const char*> image;
        int minimumAlpha;
        std::vector<ShapeRect> want;
    };
    // Each wanted rectangle is x, y, width, height. In "##.", "##.", ".##" the first two rows
    // share the run from 0 to 2 and become {0, 0, 2, 2}; the third row's run starts at 1, which
    // opens a new band, {1, 2, 2, 1}.
    const Row rows[] = {
        {"all clear", {"...", "..."}, 1, {}},
        {"all opaque: one rectangle", {"###", "###"}, 1, {{0, 0, 3, 2}}},
        {"two runs in one band", {"#.#", "#.#"}, 1, {{0, 0, 1, 2}, {2, 0, 1, 2}}},
        {"bands change where rows differ", {"##.", "##.", ".##"}, 1, {{0, 0, 2, 2}, {1, 2, 2, 1}}},
        {"a clear row splits bands", {"#", ".", "#"}, 1, {{0, 0, 1, 1}, {0, 2, 1, 1}}},
        {"half transparent counts for input", {"+#"}, 1, {{0, 0, 2, 1}}},
        {"but not for showing without a compositor", {"+#"}, 128, {{1, 0, 1, 1}}},
        {"edges of the image", {"#..#"}, 1, {{0, 0, 1, 1}, {3, 0, 1, 1}}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(shapeFromAlpha(imageFrom(r.image), r.minimumAlpha), r.want) << r.name;
    EXPECT_TRUE(shapeFromAlpha(QImage(), 1).empty()) << "no image, no shape";
}

// Rows of every width with runs starting and ending anywhere: the shape of
// single rows covers exactly the pixels that pass, each once.
TEST(AlphaShape, AShapeOfRowsCoversExactlyThePixelsThatPass)
{
    // The seed is fixed, so a failing image comes up again on the next run with the same library.
    std::mt19937 random(1013);
    std::uniform_int_distribution<int> width(1, 70), runLength(0, 9), alpha(0, 255);
    for (int i = 0; i < 200; ++i) {
        QImage q(width(random), 6, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < q.height(); ++y)
            for (int x = 0; x < q.width();) {
                // One alpha for a whole run. Neighbouring runs may both pass or both fail the
                // threshold, so the edges of a shape need not be the edges of these runs.
                const int a = alpha(random);
                // The inner loop is what moves x on. A run is 1 to 10 pixels long, cut at the
                // row's end; the + 1 keeps a drawn length of 0 from leaving x where it is and the
                // row loop without an end.
                for (int end = std::min(q.width(), x + runLength(random) + 1); x < end; ++x)
                    q.setPixel(x, y, qPremultiply(qRgba(90, 200, 40, a)));
            }
        for (int minimumAlpha : {1, 128}) {
            // Counters rather than flags: a pixel covered by two rectangles counts 2 and fails,
            // where a flag would hide the overlap.
            std::vector<int> covered(std::size_t(q.width() * q.height()), 0);
            for (const ShapeRect& r : shapeFromAlpha(q, minimumAlpha))
                for (int y = r.y; y < r.y + r.height; ++y)
                    for (int x = r.x; x < r.x + r.width; ++x)
                        ++covered[std::size_t(y * q.width() + x)];
            for (int y = 0; y < q.height(); ++y)
                for (int x = 0; x < q.width(); ++x)
                    ASSERT_EQ(covered[std::size_t(y * q.width() + x)], qAlpha(q.pixel(x, y)) >= minimumAlpha ? 1 : 0)
                        << "image " << i << " (" << q.width() << " wide), pixel " << x << "," << y << ", alpha at least "
                        << minimumAlpha;
        }
    }
}

// A turned image's rows taken several at a time: what is shown stays inside
// the pixels that pass in every row, what takes clicks covers every one.
TEST(AlphaShape, BandsOfRowsShowOnlyWhatEveryRowShowsAndTakeClicksWhereAnyRowDoes)
{
    using platform::desktop::BandRule;
    // A slanted edge, and two runs that overlap only in part from row to row.
    const std::vector<const char*> slant = {"####..", ".####.", "..####", "...###", "....##"};
    // Only column 3 is set in all three rows, so Within gives {3, 0, 1, 3}. Columns 0, 1, 3 and 4
    // are each set in some row and column 2 in none, so Covering gives two runs of two.
    const std::vector<const char*> split = {"##.##", "#..##", ".#.#."};
    struct Row {
        const char* name;
        std::vector<const char*> image;
        int bandRows;
        BandRule rule;
        std::vector<ShapeRect> want;
    };
    // Traced for the slant in bands of 2: rows 0 and 1 are set at columns 0 to 3 and 1 to 4.
    // Within keeps what they share, columns 1 to 3, {1, 0, 3, 2}; Covering takes both, columns 0
    // to 4, {0, 0, 5, 2}. The fifth row is left over and forms a band one row high, where both
    // rules agree.
    const Row rows[] = {
        {"within, bands of 2; the last band is short", slant, 2, BandRule::Within,
            {{1, 0, 3, 2}, {3, 2, 3, 2}, {4, 4, 2, 1}}},
        {"covering, bands of 2", slant, 2, BandRule::Covering, {{0, 0, 5, 2}, {2, 2, 4, 2}, {4, 4, 2, 1}}},
        {"within, one band of all rows: no column passes in all", slant, 5, BandRule::Within, {}},
        {"within, two runs each", split, 3, BandRule::Within, {{3, 0, 1, 3}}},
        {"covering, the runs of all rows joined", split, 3, BandRule::Covering, {{0, 0, 2, 3}, {3, 0, 2, 3}}},
        {"covering joins runs that meet", {"#.", ".#"}, 2, BandRule::Covering, {{0, 0, 2, 2}}},
        {"equal bands still merge", {"##", "##", "##", "##"}, 2, BandRule::Within, {{0, 0, 2, 4}}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(shapeFromAlpha(imageFrom(r.image), 1, r.bandRows, r.rule), r.want) << r.name;
}

TEST(AlphaShape, WithoutACompositorEdgesShowTheirOwnColourNotADarkerOne)
{
    QImage q(3, 1, QImage::Format_ARGB32_Premultiplied);
    q.setPixel(0, 0, qRgba(200, 0, 0, 200)); // red at alpha 200, premultiplied
    // Alpha 100 is below the threshold of 128 given to the flattening, so this pixel has to vanish
    // although it is visible in the source.
    q.setPixel(1, 0, qRgba(50, 50, 0, 100));
    q.setPixel(2, 0, qRgba(0, 0, 255, 255));
    const QImage out = platform::desktop::opaqueInsideShape(q, 128);
    // The colour is divided by its alpha: 200 x 255 / 200 = 255. Setting the alpha to 255 and
    // leaving red at 200 would show the edge as a darker red.
    EXPECT_EQ(out.pixel(0, 0), qRgba(255, 0, 0, 255)) << "kept, opaque, in full colour";
    EXPECT_EQ(qAlpha(out.pixel(1, 0)), 0) << "cut away by the shape";
    EXPECT_EQ(out.pixel(2, 0), qRgba(0, 0, 255, 255)) << "opaque pixels unchanged";
}

// Every alpha with colours of every brightness: the result must be what
// Qt's own conversion to straight alpha and back gives.
TEST(AlphaShape, FlatteningMatchesQtsUnpremultipliedColours)
{
    // Each of the 256 columns holds one alpha, and the 64 rows run through the brightnesses.
    QImage q(256, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x) {
            // Scaling by the alpha keeps every channel at or below it, as the premultiplied format
            // demands. At x = 200, y = 50: red is 200 x 200 / 255 = 156, green 200 x 13 / 63 = 41,
            // blue 100.
            const int a = x, v = a * (y * 4) / 255;
            q.setPixel(x, y, qRgba(v, a * (63 - y) / 63, a / 2, a));
        }
    // The expected image takes the long way round: to straight alpha, then the threshold, then
    // back to the premultiplied format.
    QImage want = q.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb p = want.pixel(x, y);
            // The alpha is tested before it is overwritten: 128 and above becomes 255 with the
            // straight colour kept, anything lower becomes a wholly clear pixel.
            want.setPixel(x, y, qAlpha(p) >= 128 ? (p | 0xFF000000u) : 0u);
        }
    // Alpha is only 0 or 255 by now, so this changes no colour. It is needed because images of
    // different formats never compare equal.
    want = want.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(platform::desktop::opaqueInsideShape(q, 128), want);
}

TEST(AlphaShape, FlatteningGoesOverTheLastFlatteningOnlyWhenNothingElseHoldsIt)
{
    QImage q(40, 8, QImage::Format_ARGB32_Premultiplied);
    q.fill(qRgba(0, 0, 0, 0));
    // Alpha climbs by 6 a pixel, from 0 to 234, so the threshold falls inside the row: x = 21 has
    // 126 and is cut, x = 22 has 132 and is kept.
    for (int x = 0; x < q.width(); ++x)
        q.setPixel(x, 3, qPremultiply(qRgba(250, 120, 30, x * 6)));
    // Opaque everywhere, so that any pixel the second flattening failed to overwrite or clear
    // would show up against the wanted image.
    QImage solid(q.size(), QImage::Format_ARGB32_Premultiplied);
    solid.fill(QColor(0, 90, 200));
    const QImage want = platform::desktop::opaqueInsideShape(q, 128);
    QImage out = platform::desktop::opaqueInsideShape(solid, 128);
    // constBits() rather than bits(): the latter may detach the image and so change the very
    // address being compared.
    const uchar* pixels = out.constBits();
    platform::desktop::opaqueInsideShape(q, 128, out);
    EXPECT_EQ(out.constBits(), pixels);
    EXPECT_EQ(out, want);
    // `held` shares its pixels with `out`, which makes `out` no longer their only holder. `before`
    // has to be a deep copy, or the comparison below would set the shared pixels against
    // themselves.
    const QImage held = out, before = out.copy();
    platform::desktop::opaqueInsideShape(solid, 128, out);
    EXPECT_EQ(held, before) << "an image still held elsewhere stays as it was";
    // Every pixel of `solid` has alpha 255, so flattening it gives the same image back.
    EXPECT_EQ(out, solid);
}

QImage opaque(int w, int h)
{
    QImage q(w, h, QImage::Format_ARGB32_Premultiplied);
    q.fill(QColor(255, 0, 0));
    return q;
}

TEST(TransformedImage, PureShiftsShowTheImageItselfMoved)
{
    const QImage source = opaque(200, 40);
    struct Row {
        const char* name;
        AffineTransform relative;
        QPoint offset;
    };
    // The relative transform leads from a place on show back to the source, so the offset is its
    // shift reversed: -5, 7 puts the image at 5, -7. A shift of 0.0004 rounds to no offset at all.
    const Row rows[] = {
        {"untransformed", AffineTransform::identity(), {0, 0}},
        {"shifted", AffineTransform::makeTranslation(-5, 7), {5, -7}},
        {"rounding noise of a move", {1, 0, 0, 1, 0.0004f, -0.0003f}, {0, 0}},
    };
    for (const Row& r : rows) {
        const auto shown = transformImage(source, r.relative);
        EXPECT_EQ(shown.image.size(), source.size()) << r.name;
        EXPECT_EQ(shown.offset, r.offset) << r.name;
        // Equal keys mean that the pixels are shared with the source; a redrawn or copied image
        // would have a key of its own even with equal contents.
        EXPECT_EQ(shown.image.cacheKey(), source.cacheKey()) << r.name << ": not redrawn";
    }
}

TEST(TransformedImage, ATurnedImageFitsWhollyWithAMargin)
{
    const QImage source = opaque(200, 40);
    // The last two angles are a quarter and a half turn. There the image is upright again and
    // fills its bounds, so it is the margin alone that leaves the corner of the box clear.
    for (float angle : {0.05f, -0.3f, 0.5f, 1.5707964f, 3.1415927f}) {
        // Turned about the image's centre, as the window server's tilts are.
        const AffineTransform relative = AffineTransform::identity().translated(100, 20).rotated(angle).translated(-100, -20);
        const auto shown = transformImage(source, relative);
        ASSERT_FALSE(shown.image.isNull()) << angle;
        // The relative transform goes from shown to source, so the inverse is what tells where a
        // corner of the source ends up.
        const AffineTransform inverse = relative.inverted();
        for (auto [x, y] : {std::pair{0.f, 0.f}, {200.f, 0.f}, {0.f, 40.f}, {200.f, 40.f}}) {
            const platform::Point p = inverse.apply({x, y});
            // Inside, with at least the margin's pixel of room on every side.
            const float left = float(shown.offset.x()), top = float(shown.offset.y());
            const float right = left + float(shown.image.width()), bottom = top + float(shown.image.height());
            EXPECT_TRUE(p.x >= left + 1 && p.x <= right - 1 && p.y >= top + 1 && p.y <= bottom - 1)
                << "angle " << angle << ", corner " << x << "," << y << " at " << p.x << "," << p.y << " in "
                << left << "," << top << " - " << right << "," << bottom;
        }
        // The centre stays put and is drawn.
        const QPoint centre = QPoint(100, 20) - shown.offset;
        // The offset is the shown image's top left corner in the source's coordinates, and
        // subtracting it gives a pixel of the shown image. At a quarter turn the source reaches
        // from y = -80 to 120, so the offset is -81 or less and the centre lies at least 101 rows
        // down.
        EXPECT_EQ(qAlpha(shown.image.pixel(centre)), 255) << angle;
        EXPECT_EQ(qRed(shown.image.pixel(centre)), 255) << angle;
        // A corner of the box lies outside the turned image and stays clear.
        EXPECT_EQ(qAlpha(shown.image.pixel(0, 0)), 0) << angle;
    }
}

TEST(TransformedImage, ATurnedImageShowsWhatASmoothPainterDraws)
{
    // A two-coloured source, so that a mirrored or shifted drawing shows.
    QImage source(60, 20, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(255, 0, 0));
    // Blue fills one corner, 20 x 10 of 60 x 20, so no mirroring or half turn maps the picture
    // onto itself. The temporary painter is gone at the end of the statement, before the source is
    // read.
    QPainter(&source).fillRect(0, 0, 20, 10, QColor(0, 0, 255));
    for (float angle : {0.05f, -0.3f, 0.5f, 1.5707964f}) {
        const AffineTransform relative = AffineTransform::identity().translated(30, 10).rotated(angle).translated(-30, -10);
        const auto shown = transformImage(source, relative);
        const AffineTransform inverse = relative.inverted();
        QImage painted(shown.image.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and the painter blends over what is there.
        painted.fill(Qt::transparent);
        QPainter painter(&painted);
        painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
        // QTransform products apply the left factor first: the source is turned, then moved so
        // that the shown image's top left corner falls on 0, 0. Without the shift the two pictures
        // would not line up.
        painter.setTransform(QTransform(inverse.a, inverse.b, inverse.c, inverse.d, inverse.tx, inverse.ty)
            * QTransform::fromTranslate(-shown.offset.x(), -shown.offset.y()));
        painter.drawImage(0, 0, source);
        painter.end();
        int worst = 0;
        long total = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const QRgb a = shown.image.pixel(x, y), b = painted.pixel(x, y);
                // Green is left out because neither red nor blue has any.
                const int d = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                    std::abs(qBlue(a) - qBlue(b))});
                // The two measures catch different failures: the worst pixel shows a wrong colour,
                // as opaque red against blue differs by 255, while the mean shows small
                // differences spread over the whole image.
                worst = std::max(worst, d);
                total += d;
            }
        // Edge pixels may differ by the filters' rounding, never by a colour.
        EXPECT_LT(worst, 100) << angle;
        EXPECT_LT(double(total) / (painted.width() * painted.height()), 3.0) << angle;
    }
}

TEST(TransformedImage, ATurnedImageKeepsAtLeastTheGivenSizeAroundItsOwnBounds)
{
    const QImage source = opaque(200, 40);
    const AffineTransform small = AffineTransform::identity().translated(100, 20).rotated(0.05f).translated(-100, -20);
    const auto alone = transformImage(source, small);
    // At 0.05 the turned bounds are about 202 x 50, so 260 x 150 is well above what the tilt needs
    // and decides the size.
    const auto kept = transformImage(source, small, QSize(260, 150));
    EXPECT_EQ(kept.image.size(), QSize(260, 150));
    // The same pixels, only with more clear room around them.
    const QPoint shift = alone.offset - kept.offset;
    EXPECT_GE(shift.x(), 0);
    EXPECT_GE(shift.y(), 0);
    // An exact match also shows that the extra room moved the image by whole pixels only; a
    // fraction would have changed the blended edges.
    EXPECT_EQ(kept.image.copy(QRect(shift, alone.image.size())), alone.image);
    EXPECT_EQ(transformImage(source, AffineTransform::identity(), QSize(260, 150)).image.size(), source.size())
        << "an upright image is shown as it is";
}

TEST(TransformedImage, TheLargestTurnedSizeHoldsEveryImageOfThatTilt)
{
    using platform::desktop::largestTurnedSize;
    for (const QSize size : {QSize(200, 40), QSize(40, 200), QSize(1, 1)})
        for (const float angle : {0.01f, -0.12f, 0.3f, 0.78f, -1.5f}) {
            // Starts out as -1 x -1, so the first image measured replaces it.
            QSize largest;
            // Every quarter pixel of a turn's centre: each lands the bounds
            // differently on the grid.
            for (int shift = 0; shift < 16; ++shift) {
                // The 16 steps cover a 4 x 4 grid: the remainder gives dx and the whole-number
                // quotient dy. Shift 7 gives dx = 3 / 4 and dy = 1 / 4.
                const float dx = float(shift % 4) / 4, dy = float(shift / 4) / 4;
                const AffineTransform t = AffineTransform::identity()
                    .translated(float(size.width()) / 2 + dx, float(size.height()) / 2 + dy)
                    .rotated(angle)
                    .translated(-float(size.width()) / 2, -float(size.height()) / 2);
                // Width and height grow separately, so the largest of each may come from different
                // shifts; the bound has to hold both.
                largest = largest.expandedTo(transformImage(opaque(size.width(), size.height()), t).image.size());
            }
            const QSize bound = largestTurnedSize(size, angle);
            EXPECT_LE(largest.width(), bound.width()) << size.width() << " " << angle;
            EXPECT_LE(largest.height(), bound.height()) << size.width() << " " << angle;
            // No room to spare beyond the grid's pixel.
            EXPECT_GE(largest.width() + 1, bound.width()) << size.width() << " " << angle;
            EXPECT_GE(largest.height() + 1, bound.height()) << size.width() << " " << angle;
        }
}

// A landing note tilts again at every bounce, each tilt a little off the one
// before; a new window size each time would be a resize to the server.
TEST(WindowImage, AFirstTiltMakesRoomForTheNextOnesWithTheSamePixels)
{
    const QImage source = opaque(200, 40);
    auto tilt = [](float angle) {
        return AffineTransform::identity().translated(100, 20).rotated(angle).translated(-100, -20);
    };
    struct Bounce {
        float first, next;
        bool sameSize;
    };
    // A 200 x 40 image turned by 0.05 is about 50 high, by 0.14 about 68 and by 0.4 about 115. The
    // small steps must fit the room made at first, whatever the sign or direction of the change;
    // the step to 0.4 is too large and must bring a new size.
    for (const Bounce b : {Bounce{0.05f, 0.12f, true}, Bounce{0.05f, -0.14f, true}, Bounce{-0.2f, -0.08f, true},
             Bounce{0.3f, 0.39f, true}, Bounce{0.05f, 0.4f, false}}) {
        platform::desktop::X11WindowImage image([] {});
        image.setSource(source);
        image.setRelativeTransform(tilt(b.first));
        // The source and the transform have to be set before rendering, and the shown image is
        // read only afterwards.
        image.render(true);
        // Noted before the second render, which replaces the shown image.
        const QSize room = image.shown().image.size();
        image.setRelativeTransform(tilt(b.next));
        image.render(true);
        const auto& shown = image.shown();
        EXPECT_EQ(shown.image.size() == room, b.sameSize) << b.first << " then " << b.next;
        // Where every pixel lands on the screen is the turn's alone.
        const auto alone = transformImage(source, tilt(b.next));
        // The room around the image may differ from what the tilt alone needs, so the offsets'
        // difference locates the same picture inside the larger one.
        const QPoint shift = alone.offset - shown.offset;
        EXPECT_EQ(shown.image.copy(QRect(shift, alone.image.size())), alone.image) << b.first << " then " << b.next;
    }
}

TEST(TransformedImage, SameRelativeTransformToleratesOnlyRoundingNoise)
{
    using platform::desktop::sameRelativeTransform;
    const AffineTransform t = AffineTransform::identity().rotated(0.2f);
    // The noise is far below a pixel: 0.0005 in the shift, and a factor off by 0.000001 moves a
    // point 200 pixels out by 0.0002.
    AffineTransform noise = t;
    noise.tx += 0.0005f;
    noise.a += 0.000001f;
    AffineTransform moved = t;
    moved.tx += 1;
    EXPECT_TRUE(sameRelativeTransform(t, noise));
    EXPECT_FALSE(sameRelativeTransform(t, moved));
    // A hundredth of a radian counts as a real turn: 100 pixels from the centre it moves the image
    // by about one pixel.
    EXPECT_FALSE(sameRelativeTransform(t, AffineTransform::identity().rotated(0.21f)));
}

// Random pixels, premultiplied, some rows clear and some opaque so that
// both the edges and the inside of a span are tried.
QImage randomImage(std::mt19937& random, int width, int height)
{
    QImage q(width, height, QImage::Format_ARGB32_Premultiplied);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The clear rows are tested first, so row 0 is always clear and row 35, which both
            // rules match, is clear as well. Rows 5, 10 and 15 are opaque.
            const int alpha = y % 7 == 0 ? 0 : y % 5 == 0 ? 255 : byte(random);
            q.setPixel(x, y, qPremultiply(qRgba(byte(random), byte(random), byte(random), alpha)));
        }
    return q;
}

TEST(TransformedImage, EveryWayOfSamplingDrawsTheSamePixels)
{
    using platform::desktop::Resampling;
    // Asked before any drawing, since running AVX2 instructions on a processor without them would
    // end the whole test process.
    if (!platform::desktop::resamplingAvailable(Resampling::Avx2))
        GTEST_SKIP() << "no AVX2 here";
    std::mt19937 random(20270105);
    std::uniform_int_distribution<int> side(1, 90);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), scale(0.5f, 2.5f), shift(-40, 40);
    for (int i = 0; i < 300; ++i) {
        const QImage source = randomImage(random, side(random), side(random));
        // Tilts about the centre as the notes' are, and now and then a
        // scale (a move onto a monitor of another scale) or a shear.
        AffineTransform relative = AffineTransform::identity()
            .translated(float(source.width()) / 2 + shift(random), float(source.height()) / 2 + shift(random))
            .rotated(angle(random));
        // Every third image is scaled and every fifth sheared, so every fifteenth gets both and
        // the rest are plain tilts.
        if (i % 3 == 0)
            relative = relative.scaled(scale(random), scale(random));
        // Changed before the last translation, while the source's centre still sits at the origin:
        // the shear leaves the centre where it is, as the turn does.
        if (i % 5 == 0)
            relative.c += 0.2f;
        relative = relative.translated(-float(source.width()) / 2, -float(source.height()) / 2);
        const auto portable = platform::desktop::transformImageWith(Resampling::Portable, source, relative);
        const auto avx2 = platform::desktop::transformImageWith(Resampling::Avx2, source, relative);
        // Checked apart from the pixels, as two equal images at different offsets would still
        // appear in different places.
        ASSERT_EQ(portable.offset, avx2.offset) << i;
        ASSERT_EQ(portable.image, avx2.image) << "image " << i << ", " << source.width() << " x " << source.height();
    }
}

TEST(TransformedImage, ATurnedImageIsDrawnOverTheLastOneOnlyWhenNothingElseHoldsIt)
{
    const QImage source = opaque(200, 40);
    auto tilt = [](float angle) {
        return AffineTransform::identity().translated(100, 20).rotated(angle).translated(-100, -20);
    };
    const QSize room(260, 150);
    // Large enough for each tilt used here, so the images come out at one size and the old pixels
    // can be used again.
    auto first = transformImage(source, tilt(0.1f), room);
    const uchar* pixels = first.image.constBits();
    const qint64 firstKey = first.image.cacheKey();
    // Drawn without an image to reuse, as the measure for the one drawn over old pixels: nothing
    // of the first tilt may be left in it.
    const auto fresh = transformImage(source, tilt(-0.1f), room);
    // The move hands over the only reference to the pixels. Passing `first.image` by copy would
    // leave a second holder, and the pixels could not be written over.
    const auto over = transformImage(source, tilt(-0.1f), room, std::move(first.image));
    EXPECT_EQ(over.image.constBits(), pixels) << "the last tilt's pixels written over";
    EXPECT_EQ(over.image, fresh.image);
    EXPECT_NE(over.image.cacheKey(), firstKey) << "a new key: shapes and background are made anew";

    const QImage held = over.image;
    const QImage before = held.copy();
    // Here the image is passed without a move, and `held` shares it too, so new pixels have to be
    // made.
    const auto beside = transformImage(source, tilt(0.2f), room, over.image);
    EXPECT_NE(beside.image.constBits(), held.constBits());
    EXPECT_EQ(held, before) << "an image still held elsewhere stays as it was";
    // The deep copy has no other holder, which leaves the size, 300 wide against 260, as the only
    // reason not to draw over it.
    const auto other = transformImage(source, tilt(0.2f), QSize(300, 150), beside.image.copy());
    EXPECT_EQ(other.image.size(), QSize(300, 150)) << "another size: new pixels";
}

}
