// Renders every colour of the colour table as the program shows it: the menu
// swatch beside its name, a one-line and a three-line balloon, and the face
// in a few colours and eyebrow angles. Usage:
//   zub-contact-sheet <resources folder> <output.png>
// Balloons, swatches and faces come from the program's own drawing code.

#include "BalloonUtil.h"
#include "CheckboxTextView/ColorCheckbox/ColorCheckbox.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/Resources.h"
#include "platform/RichText/RtfReader.h"
#include "platform/internal/ImageAccess.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

using platform::Color;
using platform::Image;

namespace {

struct Entry {
    std::string name;
    Color color;
};

// Cuts the rich text into lines and takes the colour of a line from its first character only. A
// missing or unreadable table gives an empty list, the same as a table with no lines, and main
// stops on both.
std::vector<Entry> readTable()
{
    std::vector<Entry> entries;
    auto path = platform::pathForResourceOfType("colorTable", "rtf");
    auto text = path ? platform::RtfReader::attributedStringWithRTFFile(*path) : std::nullopt;
    if (!text)
        return entries;
    const std::string& s = text->string();
    std::size_t start = 0;
    // The test is <= because a text ending in a newline leaves start equal to size; that pass
    // finds nothing and adds nothing. A last line without a newline ends at size, and start then
    // becomes size + 1, which ends the loop.
    while (start <= s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        // Blank lines make no entry, so rows on the sheet count names, not text lines. A name with
        // no colour of its own is shown in grey.
        if (end > start)
            entries.push_back({s.substr(start, end - start), text->foregroundColorAtIndex(start).value_or(Color::grayColor())});
        start = end + 1;
    }
    return entries;
}

// The face as the head view paints it, for `windows` note windows.
QImage face(Color color, int windows, const Image& head, const Image& mayu)
{
    constexpr float w = 200;
    constexpr float h = 150;
    Image balloon = BalloonUtil::balloonWithSizeColor(platform::makeSize(w, h), color);
    Image out(platform::makeSize(w, h));
    out.lockFocus();
    platform::GraphicsContext& g = *platform::GraphicsContext::currentContext();
    // Moves the origin to the top left and turns the y axis down, so a point (x, y) below means y
    // units from the top, as in the head view.
    g.translate(0, h);
    g.scale(1, -1);
    g.setFlipped(true);
    // With y running down, the point given is the picture's lower left corner, so y = h makes it
    // fill 0 to h.
    balloon.compositeToPointOperation(platform::makePoint(0, h), platform::CompositingOperation::SourceOver);
    head.compositeToPointOperation(platform::makePoint(0, h), platform::CompositingOperation::SourceOver);
    // The angle grows by 4 degrees a window and stops at 30: 1 window gives -46, 13 give 2, and 20
    // give exactly 30.
    float degrees = std::min(30.0f, float(4 * windows - 50));
    float radians = degrees * std::numbers::pi_v<float> / 180;
    const platform::Rect region = platform::makeRect(0, 0, 100, 30);
    g.saveGraphicsState();
    g.translate(110, 40);
    g.rotateByRadians(radians);
    mayu.drawAtPointFromRectOperationFraction({0, 0}, region, platform::CompositingOperation::SourceOver, 1);
    g.restoreGraphicsState();
    g.saveGraphicsState();
    // Mirrors x before moving, so a brow point x lands at 90 - x. The inner ends then sit at 90
    // and 110, even about the middle at 100, and the same angle turns both brows symmetrically.
    // The restore above matters: without it this brow would inherit the first one's shift and
    // turn.
    g.scale(-1, 1);
    g.translate(-90, 40);
    g.rotateByRadians(radians);
    mayu.drawAtPointFromRectOperationFraction({0, 0}, region, platform::CompositingOperation::SourceOver, 1);
    g.restoreGraphicsState();
    Image button = Image::imageNamed("bttn1");
    // A picture 50 wide at x 75 is centred in the 200 units, and its lower edge at 148 puts it at
    // y 128 to 148.
    button.compositeToPointOperation(platform::makePoint(75, 148), platform::CompositingOperation::SourceOver);
    out.unlockFocus();
    return platform::qImageOf(out);
}

// Must be painted before anything else: the sheet's pixels start uninitialised, and the opaque sky
// is what sets every one of them. The glow fades to the same blue at alpha 0, so it leaves no
// visible edge.
void drawBackdrop(QPainter& p, QSize size)
{
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(38, 52, 78));
    sky.setColorAt(1, QColor(18, 24, 38));
    p.fillRect(QRect(QPoint(0, 0), size), sky);
    QRadialGradient glow(size.width() * 0.3, size.height() * 0.2, size.width() * 0.7);
    glow.setColorAt(0, QColor(120, 150, 210, 60));
    glow.setColorAt(1, QColor(120, 150, 210, 0));
    p.fillRect(QRect(QPoint(0, 0), size), glow);
}

void drawBalloonText(QPainter& p, QPoint at, const QImage& balloon, const QStringList& lines)
{
    p.drawImage(at, balloon);
    QFont font("DejaVu Sans", 11);
    p.setFont(font);
    p.setPen(QColor(20, 20, 24));
    // Centres the block of 20-pixel lines: one line in a balloon 40 high and three in one 80 high
    // both start 10 below the top.
    int y = at.y() + (balloon.height() - 20 * int(lines.size())) / 2;
    for (const QString& line : lines) {
        p.drawText(QRect(at.x() + 12, y, balloon.width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += 20;
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zub-contact-sheet <resources folder> <output.png>\n");
        return 2;
    }
    // Has to be set before the application object is built, since Qt picks its platform plugin
    // there. With the offscreen one the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Comes before the table and the pictures are looked up, as they are found by name in this
    // folder.
    platform::setResourcesDirectory(argv[1]);

    std::vector<Entry> table = readTable();
    // Beyond the message, this guarantees at least one row, which the remainder by rows further
    // down depends on.
    if (table.empty()) {
        std::fprintf(stderr, "zub-contact-sheet: no colour table in %s\n", argv[1]);
        return 1;
    }
    Image head = Image::imageNamed("head");
    Image mayu = Image::imageNamed("mayu");

    constexpr int margin = 32;
    constexpr int rowHeight = 92;
    constexpr int titleHeight = 64;
    constexpr int menuWidth = 150;
    constexpr int menuRow = 22;
    constexpr int faceColumn = 250;
    const int rows = int(table.size());
    const int notesX = margin + menuWidth + margin;
    // The two 220 columns hold balloons 200 wide with a gap of 20. The width is fixed at 214 + 440
    // + 250 = 904; only the height grows with the table, by 92 a row.
    QSize size(notesX + 220 + 220 + faceColumn, titleHeight + margin + rows * rowHeight);
    QImage sheet(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawBackdrop(p, size);

    p.setPen(QColor(236, 240, 248));
    p.setFont(QFont("DejaVu Sans", 18, QFont::Bold));
    p.drawText(QRect(margin, 12, size.width() - 2 * margin, 30), Qt::AlignLeft | Qt::AlignVCenter, "Zub \u2014 colours");
    p.setFont(QFont("DejaVu Sans", 10));
    p.setPen(QColor(170, 182, 204));
    p.drawText(QRect(margin, 40, size.width() - 2 * margin, 18), Qt::AlignLeft | Qt::AlignVCenter,
        "the colour menu with its swatches, a one-line and a three-line note in every colour, the face at 1, 13 and 20 windows");

    // The context menu as it pops up: every swatch at its real size.
    QRect menu(margin, titleHeight + margin, menuWidth, 8 + rows * menuRow + 8);
    p.setPen(QColor(0, 0, 0, 60));
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(menu.translated(2, 4), 7, 7);
    p.setPen(QColor(200, 204, 212));
    p.setBrush(QColor(248, 248, 250));
    p.drawRoundedRect(menu, 7, 7);
    for (int i = 0; i < rows; ++i) {
        const Entry& e = table[std::size_t(i)];
        int y = menu.top() + 8 + i * menuRow;
        // The third row is painted as if the pointer were on it, to show a swatch and white text
        // on the highlight.
        if (i == 2) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(70, 120, 210));
            p.drawRect(QRect(menu.left() + 1, y, menuWidth - 2, menuRow));
        }
        QImage swatch = platform::qImageOf(ColorCheckbox::roundedBoxSizeCurveFrameColor(e.color, platform::makeSize(12, 12), 4, Color::darkGrayColor()));
        // Five pixels above and below centre the 12-high swatch in the 22-high row.
        p.drawImage(QPoint(menu.left() + 12, y + 5), swatch);
        p.setFont(QFont("DejaVu Sans", 10));
        p.setPen(i == 2 ? QColor(255, 255, 255) : QColor(28, 28, 34));
        p.drawText(QRect(menu.left() + 32, y, menuWidth - 40, menuRow), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(e.name));
    }

    for (int i = 0; i < rows; ++i) {
        const Entry& e = table[std::size_t(i)];
        int top = titleHeight + margin + i * rowHeight;
        QImage one = platform::qImageOf(BalloonUtil::balloonWithSizeColor(platform::makeSize(200, 40), e.color));
        // The 20 extra pixels centre this 40-high balloon on the 80-high one beside it.
        drawBalloonText(p, QPoint(notesX, top + 20), one, {QString::fromStdString(e.name) + " note"});
        QImage three = platform::qImageOf(BalloonUtil::balloonWithSizeColor(platform::makeSize(200, 80), e.color));
        drawBalloonText(p, QPoint(notesX + 220, top), three, {"Milk, eggs,", "call Anna at six,", "water the fern"});
    }

    // Faces down the right: alone (brows raised), a dozen, a crowd (brows down).
    const int faceX = size.width() - faceColumn + 20;
    const int counts[] = {1, 13, 20};
    // Shares the height left under the title into four equal gaps, around and between the three
    // faces. Twelve rows make the sheet 1200 high, so (1200 - 64 - 453) / 4 = 170. Each caption is
    // drawn in the gap below its face.
    const int faceGap = (size.height() - titleHeight - 3 * 151) / 4;
    for (int k = 0; k < 3; ++k) {
        // The later faces take entries 5 and 7, wrapped round in a short table: with 6 rows they
        // are 5 and 1.
        Color c = k == 0 ? Color::redColor() : table[std::size_t((k * 2 + 3) % rows)].color;
        int y = titleHeight + faceGap + k * (151 + faceGap);
        p.drawImage(QPoint(faceX, y), face(c, counts[k], head, mayu));
        p.setFont(QFont("DejaVu Sans", 9));
        p.setPen(QColor(170, 182, 204));
        p.drawText(QRect(faceX, y + 152, 200, 16), Qt::AlignHCenter, QString("%1 window%2").arg(counts[k]).arg(counts[k] == 1 ? "" : "s"));
    }
    // Painting is finished before the image is saved. The format is named, so the file is a PNG
    // whatever its extension.
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "zub-contact-sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
