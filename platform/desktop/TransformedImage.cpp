#include "TransformedImage.h"

#include <QTransform>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define ZUB_HAS_AVX2_PATH 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::desktop {

namespace {

// Below a thousandth of a pixel or of a unit scale, two transforms draw the same.
constexpr float linearTolerance = 1e-5f;
constexpr float translationTolerance = 1e-3f;
// Room around a turned image for the antialiased edge.
constexpr int marginPixels = 1;
// Sub-pixel weights in 256ths.
constexpr std::uint32_t weightOne = 256;

bool near(float a, float b, float tolerance) { return std::abs(a - b) <= tolerance; }

// Between two premultiplied pixels by `f` 256ths, two channels at a time.
QRgb lerp(QRgb p, QRgb q, std::uint32_t f)
{
    constexpr std::uint32_t pairMask = 0x00FF00FFu;
    const std::uint32_t g = weightOne - f;
    const std::uint32_t redBlue = (((p & pairMask) * g + (q & pairMask) * f) >> 8) & pairMask;
    const std::uint32_t alphaGreen = ((((p >> 8) & pairMask) * g + ((q >> 8) & pairMask) * f) >> 8) & pairMask;
    return redBlue | (alphaGreen << 8);
}

// Down first, then across: the order the four-channel sum below takes.
QRgb bilinear(QRgb p00, QRgb p10, QRgb p01, QRgb p11, std::uint32_t fx, std::uint32_t fy)
{
    return lerp(lerp(p00, p01, fy), lerp(p10, p11, fy), fx);
}

// Sample positions in the source in 65536ths of a pixel: the row's pixels
// then step by a whole number, so a pixel's position depends only on where it
// lies on the screen (an image drawn larger around the same tilt has the same
// pixels), and the per-pixel work is integer adds, shifts and masks.
using Fixed = std::int64_t;
constexpr int fixedShift = 16;
constexpr Fixed fixedOne = Fixed(1) << fixedShift;
// From a position to its 256ths weight.
constexpr int weightShift = fixedShift - 8;

Fixed toFixed(double x) { return Fixed(std::floor(x * double(fixedOne))); }

Fixed floorDiv(Fixed n, Fixed d)
{
    const Fixed q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}
Fixed ceilDiv(Fixed n, Fixed d) { return -floorDiv(-n, d); }

// Inclusive range of screen columns [first, last].
struct Columns {
    Fixed first, last;
    void keepWhereAtLeast(Fixed base, Fixed step, Fixed low) // base + px * step >= low
    {
        if (step > 0)
            first = std::max(first, ceilDiv(low - base, step));
        else if (step < 0)
            last = std::min(last, floorDiv(low - base, step));
        else if (base < low)
            last = first - 1;
    }
    void keepWhereBelow(Fixed base, Fixed step, Fixed high) // base + px * step < high
    {
        keepWhereAtLeast(-base, -step, 1 - high);
    }
};

// The source's pixels, with clear ones all around it.
class ClearBordered {
public:
    explicit ClearBordered(const QImage& image)
        : m_bits(image.constBits())
        , m_stride(image.bytesPerLine())
        , m_width(image.width())
        , m_height(image.height())
    {
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const QRgb* row(int y) const { return reinterpret_cast<const QRgb*>(m_bits + std::ptrdiff_t(y) * m_stride); }
    QRgb at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return 0;
        return row(y)[x];
    }
    qsizetype stride() const { return m_stride; }

private:
    const uchar* m_bits;
    qsizetype m_stride;
    int m_width, m_height;
};

std::uint32_t weightOf(Fixed position) { return std::uint32_t(position >> weightShift) & (weightOne - 1); }

// The same sum as `bilinear`, a pixel's four channels at once; the two top
// and the two bottom pixels are neighbours in memory.
QRgb bilinearAt(const QRgb* top, const QRgb* bottom, std::uint32_t fx, std::uint32_t fy)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Channels times weights stay below 65536: exact in unsigned 16 bits.
    const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero);
    const __m128i down = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(short(weightOne - fy))),
        _mm_mullo_epi16(b, _mm_set1_epi16(short(fy)))), 8);
    const __m128i across = _mm_mullo_epi16(down, _mm_unpacklo_epi64(
        _mm_set1_epi16(short(weightOne - fx)), _mm_set1_epi16(short(fx))));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(across, _mm_srli_si128(across, 8)), 8);
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    return bilinear(top[0], top[1], bottom[0], bottom[1], fx, fy);
#endif
}

QRgb sampleNearEdge(const ClearBordered& source, Fixed u, Fixed v)
{
    const int x0 = int(u >> fixedShift), y0 = int(v >> fixedShift);
    return bilinear(source.at(x0, y0), source.at(x0 + 1, y0), source.at(x0, y0 + 1), source.at(x0 + 1, y0 + 1),
        weightOf(u), weightOf(v));
}

// The pixels of a row that sample wholly inside the source: `count` of them
// from (u, v), a step of (du, dv) apart.
struct Span {
    const uchar* bits;
    qsizetype stride;
    Fixed u, v, du, dv;
    Fixed count;
};

const QRgb* topLeftOf(const Span& s, Fixed u, Fixed v)
{
    return reinterpret_cast<const QRgb*>(s.bits + (v >> fixedShift) * s.stride) + (u >> fixedShift);
}

void sampleSpanPortable(const Span& s, QRgb* out)
{
    Fixed u = s.u, v = s.v;
    for (Fixed i = 0; i < s.count; ++i, u += s.du, v += s.dv) {
        const QRgb* p = topLeftOf(s, u, v);
        const auto* q = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(p) + s.stride);
        out[i] = bilinearAt(p, q, weightOf(u), weightOf(v));
    }
}

#if defined(ZUB_HAS_AVX2_PATH)
// The same sums as bilinearAt, two pixels at once: each 128-bit half holds
// one pixel's four neighbours in 16 bits a channel.
__attribute__((target("avx2"))) void sampleSpanAvx2(const Span& s, QRgb* out)
{
    Fixed u = s.u, v = s.v;
    Fixed i = 0;
    const __m256i one = _mm256_set1_epi16(short(weightOne));
    for (; i + 2 <= s.count; i += 2) {
        const Fixed u1 = u + s.du, v1 = v + s.dv;
        const QRgb* p0 = topLeftOf(s, u, v);
        const QRgb* p1 = topLeftOf(s, u1, v1);
        const auto below = [&](const QRgb* p) { return reinterpret_cast<const uchar*>(p) + s.stride; };
        // Two neighbouring pixels are 8 bytes on a 4-byte boundary: loaded
        // unaligned, as movq does.
        const auto pair = [](const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); };
        const __m128i top = _mm_unpacklo_epi64(pair(p0), pair(p1));
        const __m128i bottom = _mm_unpacklo_epi64(pair(below(p0)), pair(below(p1)));
        const __m256i t = _mm256_cvtepu8_epi16(top);
        const __m256i b = _mm256_cvtepu8_epi16(bottom);
        const __m256i fy = _mm256_setr_m128i(_mm_set1_epi16(short(weightOf(v))), _mm_set1_epi16(short(weightOf(v1))));
        const short fx0 = short(weightOf(u)), fx1 = short(weightOf(u1));
        const __m256i fx = _mm256_setr_epi16(short(weightOne - fx0), short(weightOne - fx0), short(weightOne - fx0),
            short(weightOne - fx0), fx0, fx0, fx0, fx0, short(weightOne - fx1), short(weightOne - fx1),
            short(weightOne - fx1), short(weightOne - fx1), fx1, fx1, fx1, fx1);
        // Channels times weights stay below 65536: exact in unsigned 16 bits.
        const __m256i down = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(t, _mm256_sub_epi16(one, fy)), _mm256_mullo_epi16(b, fy)), 8);
        const __m256i across = _mm256_mullo_epi16(down, fx);
        const __m256i sum = _mm256_srli_epi16(_mm256_add_epi16(across, _mm256_srli_si256(across, 8)), 8);
        const __m256i packed = _mm256_packus_epi16(sum, _mm256_setzero_si256());
        out[i] = QRgb(_mm_cvtsi128_si32(_mm256_castsi256_si128(packed)));
        out[i + 1] = QRgb(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
        u += 2 * s.du;
        v += 2 * s.dv;
    }
    if (i < s.count)
        sampleSpanPortable({s.bits, s.stride, u, v, s.du, s.dv, s.count - i}, out + i);
}
#endif

using SpanSampler = void (*)(const Span&, QRgb*);

SpanSampler samplerFor(Resampling resampling)
{
#if defined(ZUB_HAS_AVX2_PATH)
    if (resampling == Resampling::Avx2)
        return sampleSpanAvx2;
#else
    (void)resampling;
#endif
    return sampleSpanPortable;
}

// Every output pixel samples the source where the transform takes its
// centre, with clear pixels around the source, so the edges come out
// antialiased. Drawn here rather than by QPainter, which hands transformed
// drawings to its thread pool: for images this small, waking the pool costs
// more than the drawing. Each row is split where it leaves the source, so
// only the few pixels at the edges check bounds.
void drawTurned(const QImage& image, const AffineTransform& toWindow, int left, int top, QImage& out,
    SpanSampler sampleSpan)
{
    const ClearBordered source(image);
    const Fixed du = toFixed(toWindow.a), dv = toFixed(toWindow.b);
    const Fixed width = source.width(), height = source.height();
    const auto* bits = image.constBits();
    const qsizetype stride = source.stride();
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const double py = top + y + 0.5;
        // At screen column px the sample lies at (u0 + px * du, v0 + px * dv).
        const Fixed u0 = toFixed(toWindow.c * py + toWindow.tx - 0.5 + 0.5 * toWindow.a);
        const Fixed v0 = toFixed(toWindow.d * py + toWindow.ty - 0.5 + 0.5 * toWindow.b);
        Columns touched{left, left + out.width() - 1};
        touched.keepWhereAtLeast(u0, du, 1 - fixedOne);
        touched.keepWhereAtLeast(v0, dv, 1 - fixedOne);
        touched.keepWhereBelow(u0, du, width << fixedShift);
        touched.keepWhereBelow(v0, dv, height << fixedShift);
        Columns inside = touched;
        inside.keepWhereAtLeast(u0, du, 0);
        inside.keepWhereAtLeast(v0, dv, 0);
        inside.keepWhereBelow(u0, du, (width - 1) << fixedShift);
        inside.keepWhereBelow(v0, dv, (height - 1) << fixedShift);
        if (touched.first > touched.last) {
            std::fill(row, row + out.width(), 0);
            continue;
        }
        if (inside.first > inside.last)
            inside = {touched.last + 1, touched.last};
        std::fill(row, row + (touched.first - left), 0);
        std::fill(row + (touched.last + 1 - left), row + out.width(), 0);
        for (Fixed px = touched.first; px < inside.first; ++px)
            row[px - left] = sampleNearEdge(source, u0 + px * du, v0 + px * dv);
        sampleSpan({bits, stride, u0 + inside.first * du, v0 + inside.first * dv, du, dv, inside.last + 1 - inside.first},
            row + (inside.first - left));
        for (Fixed px = std::max(inside.last + 1, touched.first); px <= touched.last; ++px)
            row[px - left] = sampleNearEdge(source, u0 + px * du, v0 + px * dv);
    }
}

}

bool isPureTranslation(const AffineTransform& t)
{
    return near(t.a, 1, linearTolerance) && near(t.b, 0, linearTolerance) && near(t.c, 0, linearTolerance)
        && near(t.d, 1, linearTolerance);
}

bool sameRelativeTransform(const AffineTransform& x, const AffineTransform& y)
{
    return near(x.a, y.a, linearTolerance) && near(x.b, y.b, linearTolerance) && near(x.c, y.c, linearTolerance)
        && near(x.d, y.d, linearTolerance) && near(x.tx, y.tx, translationTolerance)
        && near(x.ty, y.ty, translationTolerance);
}

QSize largestTurnedSize(QSize size, double angle)
{
    const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    // Bounds of width w start anywhere within a pixel: ceil(w) + 1 columns.
    auto span = [](double extent) { return int(std::ceil(extent)) + 1 + 2 * marginPixels; };
    return {span(size.width() * c + size.height() * s), span(size.width() * s + size.height() * c)};
}

bool resamplingAvailable(Resampling resampling)
{
    if (resampling == Resampling::Portable)
        return true;
#if defined(ZUB_HAS_AVX2_PATH)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

TransformedImage transformImage(const QImage& source, const AffineTransform& relative, QSize atLeast, QImage reuse)
{
    static const Resampling best = resamplingAvailable(Resampling::Avx2) ? Resampling::Avx2 : Resampling::Portable;
    return transformImageWith(best, source, relative, atLeast, std::move(reuse));
}

TransformedImage transformImageWith(Resampling resampling, const QImage& source, const AffineTransform& relative,
    QSize atLeast, QImage reuse)
{
    if (source.isNull() || !relative.isInvertible())
        return {};
    if (isPureTranslation(relative)) {
        // Window point w shows at w - (tx, ty).
        return {source, QPoint(int(std::lround(-relative.tx)), int(std::lround(-relative.ty)))};
    }
    const AffineTransform inverse = relative.inverted();
    const QTransform toScreen(inverse.a, inverse.b, inverse.c, inverse.d, inverse.tx, inverse.ty);
    const QRectF bounds = toScreen.mapRect(QRectF(0, 0, source.width(), source.height()));
    int left = int(std::floor(bounds.left())) - marginPixels;
    int top = int(std::floor(bounds.top())) - marginPixels;
    int right = int(std::ceil(bounds.right())) + marginPixels;
    int bottom = int(std::ceil(bounds.bottom())) + marginPixels;
    if (const int grow = atLeast.width() - (right - left); grow > 0) {
        left -= grow / 2;
        right += grow - grow / 2;
    }
    if (const int grow = atLeast.height() - (bottom - top); grow > 0) {
        top -= grow / 2;
        bottom += grow - grow / 2;
    }

    const QSize size(std::max(1, right - left), std::max(1, bottom - top));
    // A bouncing note turns to a new tilt every few ticks at the same size:
    // its last turned pixels are written over rather than freed, and a new
    // allocation's pages faulted in.
    QImage out = reuse.size() == size && reuse.format() == QImage::Format_ARGB32_Premultiplied && reuse.isDetached()
        ? std::move(reuse)
        : QImage(size, QImage::Format_ARGB32_Premultiplied);
    drawTurned(source.convertToFormat(QImage::Format_ARGB32_Premultiplied), relative, left, top, out,
        samplerFor(resampling));
    return {out, QPoint(left, top)};
}

}
