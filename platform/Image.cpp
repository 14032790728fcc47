/*
 * Keeps pictures as premultiplied QImages and reads, writes, recolours and draws them through
 * QPainter. Copies of an image share one Impl, so code that changes pixels goes through detach()
 * first. A draw takes the current painter, picks a bitmap by the painter's device scale, turns the
 * wanted region into pixels of that bitmap and paints inside a scope that restores the painter.
 * lockFocus and unlockFocus form a pair around drawing into an image. Callers count y upwards from
 * the bottom while QImage stores rows from the top, which is why y is turned over in so many
 * places.
 */
#include "Image.h"

#include "Resources.h"
#include "internal/GraphicsContextImpl.h"
#include "internal/ImageAccess.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

namespace platform {

// The state that copies of an image share. It can exist without pixels, after a size of zero or a
// lockFocus on an empty image, so a non-null Impl does not make an image valid.
struct Image::Impl {
    // The first representation; its device-pixel ratio is its scale.
    QImage image;
    // The others, coarsest first.
    std::vector<QImage> others;
    // In points, as asked for and not rounded: 10.25 points at scale 2 keep the size 10.25
    // although the bitmap is 21 pixels wide.
    Size size;
    // Alive between lockFocus and unlockFocus.
    std::unique_ptr<QPainter> painter;
    // Also the mark that focus is locked, since the painter stays null for an image without
    // pixels. Members are destroyed in reverse order, so the context goes before the painter and
    // the painter before the pixels it paints on.
    std::unique_ptr<GraphicsContext> context;
};

// Bitmaps are brought to this format before they are stored; code that needs straight colours has
// to convert or un-premultiply first.
static constexpr QImage::Format pixelFormat = QImage::Format_ARGB32_Premultiplied;

// A local static is set up on first use, so images built during static initialisation of other
// files find a usable scale.
static float& defaultScaleStorage()
{
    static float scale = 1;
    return scale;
}

float Image::defaultScale() { return defaultScaleStorage(); }

// Zero, negative and NaN scales fail the comparison and become 1, so the stored scale is positive.
void Image::setDefaultScale(float scale) { defaultScaleStorage() = scale > 0 ? scale : 1; }

// Below this a size times a scale counts as whole: 1.5 x 200.00001 is 300
// pixels, not 301.
constexpr double pixelTolerance = 1e-3;

// Rounds up: 10.25 units at scale 2 are 20.5, hence 21 pixels. Zero, negative and NaN sizes give
// 0, and so does a product no larger than the tolerance.
static int pixelsFor(float units, float scale)
{
    return units > 0 ? int(std::ceil(double(units) * double(scale) - pixelTolerance)) : 0;
}

// Returns a null QImage when either side comes to 0 pixels; the image built on it then reports
// isValid() as false.
static QImage blankQImage(Size size, float scale)
{
    int w = pixelsFor(size.width, scale);
    int h = pixelsFor(size.height, scale);
    if (w == 0 || h == 0)
        return {};
    QImage image(w, h, pixelFormat);
    // A new QImage has uninitialised pixels, so without this fill old memory would show through.
    image.fill(Qt::transparent);
    // The ratio is where scaleOf reads the scale back, and it lets QPainter work in points on this
    // bitmap.
    image.setDevicePixelRatio(scale);
    return image;
}

static float scaleOf(const QImage& image) { return float(image.devicePixelRatio()); }

Image::Image() = default;

Image::Image(Size size)
    : Image(size, defaultScale())
{
}

Image::Image(Size size, float scale)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->size = size;
    m_impl->image = blankQImage(size, scale > 0 ? scale : 1);
}

// When decoding fails m_impl stays null and the image is invalid. Decoding from a buffer gives Qt
// no file name to take a scale from, so a decoded picture starts with one pixel per point.
Image::Image(const Data& data)
{
    QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return;
    *this = imageFromQImage(std::move(decoded));
}

Image::~Image() = default;
Image::Image(const Image&) = default;
Image& Image::operator=(const Image&) = default;

static Image decodeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Image(bytes);
}

// The finer representations a picture file may have beside it.
constexpr int finerScales[] = {2, 3};

Image Image::imageWithContentsOfFile(const std::filesystem::path& path)
{
    Image image = decodeFile(path);
    if (!image.isValid())
        return image;
    // Going through the scales in ascending order keeps `others` coarsest first.
    for (int scale : finerScales) {
        std::filesystem::path finer = path;
        finer.replace_filename(path.stem().string() + "@" + std::to_string(scale) + "x" + path.extension().string());
        // With an error code, exists() answers false on a failed lookup instead of throwing, and
        // that scale is passed over.
        std::error_code error;
        if (!std::filesystem::exists(finer, error))
            continue;
        Image decoded = decodeFile(finer);
        if (!decoded.isValid())
            continue;
        // A copy of the QImage, so the ratio can be set on it; decodeFile left it at one pixel per
        // point.
        QImage pixels = qImageOf(decoded);
        pixels.setDevicePixelRatio(scale);
        image.m_impl->others.push_back(std::move(pixels));
    }
    return image;
}

// The first type that has a file decides. If that file does not decode, the invalid image is
// returned and the later types are not tried.
Image Image::imageNamed(const std::string& name)
{
    for (const char* type : {"tif", "tiff", "png"}) {
        if (auto path = pathForResourceOfType(name, type))
            return imageWithContentsOfFile(*path);
    }
    warnMissingResource(name, "tif, tiff or png");
    return {};
}

bool Image::isValid() const
{
    return m_impl && !m_impl->image.isNull();
}

// Can be non-zero for an invalid image, for instance one made 0 points wide and 5 high.
Size Image::size() const
{
    return m_impl ? m_impl->size : Size{};
}

float Image::scale() const
{
    return isValid() ? scaleOf(m_impl->image) : 1;
}

// Empty for an invalid image, whereas scale() answers 1 there.
std::vector<float> Image::representationScales() const
{
    std::vector<float> out;
    if (!isValid())
        return out;
    out.push_back(scaleOf(m_impl->image));
    for (const QImage& other : m_impl->others)
        out.push_back(scaleOf(other));
    std::sort(out.begin(), out.end());
    return out;
}

int Image::pixelsWide() const
{
    return m_impl ? m_impl->image.width() : 0;
}

int Image::pixelsHigh() const
{
    return m_impl ? m_impl->image.height() : 0;
}

// Row numbers run from the top, so y = 0 in an image 10 pixels high reads row 9.
Color Image::colorAtXY(int x, int y) const
{
    if (!isValid() || x < 0 || y < 0 || x >= pixelsWide() || y >= pixelsHigh())
        return Color::clearColor();
    // pixel() would answer the premultiplied value; the straight one rounds
    // back to the 8-bit grid.
    QRgb rgb = qUnpremultiply(m_impl->image.pixel(x, pixelsHigh() - 1 - y));
    return {qRed(rgb) / 255.0f, qGreen(rgb) / 255.0f, qBlue(rgb) / 255.0f, qAlpha(rgb) / 255.0f};
}

// Rounds to the nearest level and then clamps: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and
// so 255.
static int channel(float component)
{
    return std::clamp(int(std::lround(component * 255.0f)), 0, 255);
}

static QColor qColorFrom(Color c)
{
    return QColor(channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha));
}

// Writes to the first bitmap alone. The colour is premultiplied on storing, so at alpha 0 its red,
// green and blue are lost.
void Image::setColorAtXY(Color color, int x, int y)
{
    if (!isValid() || x < 0 || y < 0 || x >= pixelsWide() || y >= pixelsHigh())
        return;
    // Must come before the write, or the pixel would change in the copies that share this Impl as
    // well.
    detach();
    m_impl->image.setPixelColor(x, pixelsHigh() - 1 - y, qColorFrom(color));
}

// Empty data stands for failure, be it a null image or a format Qt has no writer for; writeToFile
// relies on that.
static Data encode(const QImage& image, const char* format)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Un-premultiplied on disk, as both formats expect for straight alpha.
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)))
        return {};
    return Data(bytes.begin(), bytes.end());
}

Data Image::TIFFRepresentation() const
{
    return encode(isValid() ? m_impl->image : QImage(), "tiff");
}

Data Image::PNGRepresentation() const
{
    return encode(isValid() ? m_impl->image : QImage(), "png");
}

bool Image::writeToFile(const std::filesystem::path& path) const
{
    std::string ext = path.extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    // Encoding comes before the file is opened, so an unknown extension or a failed encoding
    // leaves an existing file untouched instead of truncating it.
    Data bytes = (ext == ".png") ? PNGRepresentation() : (ext == ".tif" || ext == ".tiff") ? TIFFRepresentation() : Data{};
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// One channel of the grey-to-colour ramp: level 0 -> low, mid -> midValue,
// 255 -> high, linear between, on the 8-bit grid.
static int rampChannel(int level, int midLevel, float low, float midValue, float high)
{
    float value;
    if (level == midLevel)
        value = midValue;
    else if (level < midLevel)
        value = low + (midValue - low) * (float(level) / float(midLevel));
    else
        value = midValue + (high - midValue) * (float(level - midLevel) / float(255 - midLevel));
    return channel(value);
}

static void colorizeQImage(QImage& image, const QRgb (&ramp)[256], float alphaScale);

// Changes all the bitmaps alike, so the picture looks the same at each scale. The alpha of `mid`
// is the one applied; those of `black` and `white` play no part.
void Image::colorizeByMappingGrayToColorBlackMappingWhiteMapping(float midPoint, Color mid, Color black, Color white)
{
    if (!isValid())
        return;
    detach();
    // A midPoint of 0.5 becomes level 128. Keeping to 1 to 254 leaves levels 0 and 255 free to map
    // onto `black` and `white` and gives rampChannel its non-zero divisors.
    int midLevel = std::clamp(int(std::lround(midPoint * 255.0f)), 1, 254);
    // A lookup per grey level keeps the per-pixel work to three table reads.
    QRgb ramp[256];
    for (int level = 0; level < 256; ++level) {
        ramp[level] = qRgb(rampChannel(level, midLevel, black.red, mid.red, white.red),
            rampChannel(level, midLevel, black.green, mid.green, white.green),
            rampChannel(level, midLevel, black.blue, mid.blue, white.blue));
    }
    // Colour alpha scales the pixel's own alpha, as a tinted glass would.
    colorizeQImage(m_impl->image, ramp, mid.alpha);
    for (QImage& other : m_impl->others)
        colorizeQImage(other, ramp, mid.alpha);
}

static void colorizeQImage(QImage& image, const QRgb (&ramp)[256], float alphaScale)
{
    // Levels must be read from straight colours: half-transparent white is stored premultiplied as
    // about 128 and would otherwise be taken for mid grey.
    QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(straight.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            QRgb px = row[x];
            int alpha = qAlpha(px);
            // A fully clear pixel has no colour to map and stays as it is.
            if (alpha == 0)
                continue;
            // The glass is grey; should a colour sneak in, its luminance is the level.
            int level = (qRed(px) == qGreen(px) && qGreen(px) == qBlue(px)) ? qRed(px) : qGray(px);
            // Alpha 200 with a scale of 0.5 becomes 100; a scale of 1 or more keeps the alpha
            // exactly.
            int outAlpha = alphaScale >= 1 ? alpha : channel(alpha / 255.0f * alphaScale);
            // qRgb filled the ramp's top byte with 255, so it is masked off before the pixel's own
            // alpha is put in.
            row[x] = (ramp[level] & 0x00ffffff) | (QRgb(outAlpha) << 24);
        }
    }
    // Back to the stored format; the conversion keeps the device-pixel ratio and with it the
    // bitmap's scale.
    image = straight.convertToFormat(pixelFormat);
}

// The switch has no default, so a compiler can warn when an operation is added without a mode. A
// value outside the enumeration falls through to source-over.
QPainter::CompositionMode compositionModeFor(CompositingOperation op)
{
    switch (op) {
    case CompositingOperation::Clear: return QPainter::CompositionMode_Clear;
    case CompositingOperation::Copy: return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceOver: return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::SourceIn: return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::SourceOut: return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::SourceAtop: return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationOver: return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::DestinationIn: return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationOut: return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::DestinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::Xor: return QPainter::CompositionMode_Xor;
    case CompositingOperation::PlusLighter: return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}

// Sets up `painter` for one image draw and undoes it afterwards.
class ImageDrawScope {
public:
    // save() comes first so that the destructor also undoes transforms and hints set later in the
    // scope. The fraction multiplies the opacity in force: 0.5 on a painter at 0.5 draws at 0.25.
    ImageDrawScope(QPainter& painter, CompositingOperation op, float fraction)
        : m_painter(painter)
    {
        m_painter.save();
        m_painter.setCompositionMode(compositionModeFor(op));
        m_painter.setOpacity(std::clamp(fraction, 0.0f, 1.0f) * m_painter.opacity());
    }
    ~ImageDrawScope() { m_painter.restore(); }
    // A copy would call restore() a second time and unbalance the painter's stack of saved states.
    ImageDrawScope(const ImageDrawScope&) = delete;
    ImageDrawScope& operator=(const ImageDrawScope&) = delete;

private:
    QPainter& m_painter;
};

// `fromRect` (bottom-left image coordinates, points) as pixels of `image`,
// cut to the image; empty means the whole image.
static QRectF sourceRectFor(const QImage& image, Rect fromRect)
{
    QRectF whole(0, 0, image.width(), image.height());
    if (fromRect.isEmpty())
        return whole;
    const double s = image.devicePixelRatio();
    // For a bitmap 40 pixels high at scale 2, the rectangle (5, 0, 10, 4) in points becomes x 10,
    // y 40 - 8 = 32, 20 wide and 8 high: the bottom eight rows.
    QRectF wanted(fromRect.minX() * s, image.height() - fromRect.maxY() * s, fromRect.size.width * s,
        fromRect.size.height * s);
    // A region wholly outside the image comes out empty, and drawRegion then draws nothing.
    return wanted.intersected(whole);
}

// The representation to draw with: the coarsest at or above the scale of
// the place drawn into (so nothing is enlarged), else the finest.
static const QImage& representationFor(const Image::Impl& impl, float deviceScale)
{
    const QImage* best = &impl.image;
    // While the best so far is too coarse, a finer one wins; once it suffices, only a coarser one
    // that still suffices wins. With scales 1, 2 and 3, device scale 1.5 picks 2, and device scale
    // 4 picks 3.
    auto better = [&](const QImage& candidate) {
        const float have = scaleOf(*best), offered = scaleOf(candidate);
        if (have < deviceScale - float(pixelTolerance))
            return offered > have;
        return offered >= deviceScale - float(pixelTolerance) && offered < have;
    };
    for (const QImage& other : impl.others)
        if (better(other))
            best = &other;
    return *best;
}

// The pixel ratio of the device alone, leaving out scaling in the painter's transform. Inside
// lockFocus the device is the image, so its own scale is the answer; with no painter it is 1.
float currentDeviceScale()
{
    QPainter* painter = currentQPainter();
    return painter && painter->device() ? float(painter->device()->devicePixelRatio()) : 1;
}

// The reference points into the image's Impl, so it must not outlive that Impl or be kept across a
// change of the image.
const QImage& qImageForScale(const Image& image, float scale)
{
    static const QImage none;
    return image.isValid() ? representationFor(*image.impl(), scale) : none;
}

void Image::compositeToPointOperation(Point point, CompositingOperation op) const
{
    QPainter* painter = currentQPainter();
    if (!painter || !isValid())
        return;
    const QImage& pixels = representationFor(*m_impl, currentDeviceScale());
    // The point has to be mapped before resetTransform, which throws away the transform it is
    // given in.
    QPointF device = painter->worldTransform().map(QPointF(point.x, point.y));
    ImageDrawScope scope(*painter, op, 1);
    painter->resetTransform();
    // Points of the device: the painter maps them onto its pixels, and a
    // representation of the device's scale lands pixel on pixel.
    const QSizeF shown = pixels.deviceIndependentSize();
    // Device y runs down, so the top edge lies one height above the point: landing at y 50 with 20
    // points of height fills 30 to 50.
    painter->drawImage(QRectF(QPointF(device.x(), device.y() - shown.height()), shown), pixels);
}

// Draws `source` (QImage pixels) onto the user-space rectangle `inRect`,
// the image's y axis along user y.
static void drawRegion(QPainter& painter, const QImage& image, const QRectF& source, Rect inRect)
{
    if (source.isEmpty() || inRect.isEmpty())
        return;
    // A separate copy keeps smooth scaling from sampling pixels beside the region.
    QImage region = image.copy(source.toAlignedRect());
    // Puts the origin at the rectangle's maxY and turns y over, so that the top row lands on the
    // largest user y. For y 10 and height 20 the top row is at 30 and the bottom edge at 10.
    painter.translate(inRect.minX(), inRect.maxY());
    painter.scale(1, -1);
    // Unscaled on whole pixels nothing needs resampling, and filtering would
    // blur colours that must come out exact.
    const QTransform device = painter.deviceTransform();
    // Lengths in device pixels, to compare with the region's pixels: 20 pixels drawn over 10
    // points on a device of ratio 2 give 20 across, so nothing is resampled.
    const double across = std::abs(device.m11()) * inRect.size.width;
    const double down = std::abs(device.m22()) * inRect.size.height;
    auto whole = [](double v) { return std::abs(v - std::round(v)) < pixelTolerance; };
    // Rotation and shear are ruled out first, because m11 and m22 are the full scale factors only
    // without them. The caller's scope brings the hint back.
    if (device.type() <= QTransform::TxScale && std::abs(region.width() - across) < pixelTolerance
        && std::abs(region.height() - down) < pixelTolerance && whole(device.dx()) && whole(device.dy()))
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(0, 0, inRect.size.width, inRect.size.height), region);
}

void Image::drawAtPointFromRectOperationFraction(Point point, Rect fromRect, CompositingOperation op, float fraction) const
{
    QPainter* painter = currentQPainter();
    if (!painter || !isValid())
        return;
    const QImage& pixels = representationFor(*m_impl, currentDeviceScale());
    QRectF source = sourceRectFor(pixels, fromRect);
    ImageDrawScope scope(*painter, op, fraction);
    // The drawn size follows from the cut source, so the region keeps its size in points: 20
    // pixels at scale 2 cover 10.
    const double s = pixels.devicePixelRatio();
    drawRegion(*painter, pixels, source,
        makeRect(point.x, point.y, float(source.width() / s), float(source.height() / s)));
}

void Image::drawInRectFromRectOperationFraction(Rect inRect, Rect fromRect, CompositingOperation op, float fraction) const
{
    QPainter* painter = currentQPainter();
    if (!painter || !isValid())
        return;
    const QImage& pixels = representationFor(*m_impl, currentDeviceScale());
    QRectF source = sourceRectFor(pixels, fromRect);
    ImageDrawScope scope(*painter, op, fraction);
    // Unlike drawing at a point, what is left of the source after cutting is stretched over the
    // whole of `inRect`.
    drawRegion(*painter, pixels, source, inRect);
}

void Image::lockFocus()
{
    if (!m_impl)
        m_impl = std::make_shared<Impl>();
    // Locks are not counted: a second lockFocus does nothing, and the first unlockFocus ends the
    // drawing.
    if (m_impl->context)
        return;
    // Before the painter is made, since it paints straight into m_impl->image and copies must keep
    // their old pixels.
    detach();
    m_impl->others.clear();
    // For a bitmap 40 pixels high at scale 2 the transform sends user y 0 to 20, the bottom edge,
    // and user y 20 to 0.
    if (!m_impl->image.isNull()) {
        m_impl->painter = std::make_unique<QPainter>(&m_impl->image);
        m_impl->painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The image's own coordinates in points (the painter scales them to
        // the pixels): origin bottom-left, y upwards.
        m_impl->painter->setWorldTransform(
            QTransform(1, 0, 0, -1, 0, m_impl->image.height() / m_impl->image.devicePixelRatio()));
    }
    // Made with a null painter when there are no pixels, so that the push here and the pop in
    // unlockFocus stay paired.
    m_impl->context = makeGraphicsContext(m_impl->painter.get());
    pushCurrentContext(m_impl->context.get());
}

void Image::unlockFocus()
{
    if (!m_impl || !m_impl->context)
        return;
    // The order matters: the context leaves the stack before it is destroyed, and it goes before
    // the painter it was made with. Destroying the painter ends painting on the bitmap.
    popCurrentContext(m_impl->context.get());
    m_impl->context.reset();
    m_impl->painter.reset();
}

// Leaves m_impl non-null and owned by this image alone, so callers may write through it
// afterwards.
void Image::detach()
{
    if (!m_impl) {
        m_impl = std::make_shared<Impl>();
        return;
    }
    if (m_impl.use_count() == 1)
        return;
    auto copy = std::make_shared<Impl>();
    copy->image = m_impl->image;
    // Assigning a QImage merely shares its pixels; detach() makes the real copy now. The painter
    // and context are not carried over, as they belong to the old Impl and its pixels.
    copy->image.detach();
    copy->others = m_impl->others;
    for (QImage& other : copy->others)
        other.detach();
    copy->size = m_impl->size;
    m_impl = std::move(copy);
}

const QImage& qImageOf(const Image& image)
{
    static const QImage none;
    return image.impl() ? image.impl()->image : none;
}

Image imageFromQImage(QImage qimage)
{
    if (qimage.isNull())
        return {};
    // Taken before the move below empties qimage. A picture of 40 by 20 pixels at ratio 2 measures
    // 20 by 10 points.
    const QSizeF points = qimage.deviceIndependentSize();
    Image image;
    image.m_impl = std::make_shared<Image::Impl>();
    image.m_impl->size = makeSize(float(points.width()), float(points.height()));
    image.m_impl->image = qimage.format() == pixelFormat ? std::move(qimage) : qimage.convertToFormat(pixelFormat);
    return image;
}

// `change` must give its result the device-pixel ratio it is to have, because that ratio becomes
// the scale. The new size in points comes from the first result.
Image imageWithEachRepresentation(const Image& image, QImage (*change)(const QImage&))
{
    if (!image.isValid())
        return {};
    Image out = imageFromQImage(change(image.m_impl->image));
    for (const QImage& other : image.m_impl->others)
        out.m_impl->others.push_back(change(other).convertToFormat(pixelFormat));
    return out;
}

}
