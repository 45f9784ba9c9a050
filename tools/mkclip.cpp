// Writes the download window's clip: a sheet of paper flying from one folder
// to another, in a loop. Frame 0 is the still picture; playing starts at 1.
// The top-left pixel's colour is the clip's transparent background.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

#include "screens/AviClip.h"

namespace {

// Every frame is 260 by 40. The folders sit at x 8 and 204, and an open flap reaches 48 pixels to
// the right, so the right folder ends at 252, inside the width.
constexpr int kWidth = 260;
constexpr int kHeight = 40;
constexpr int kFrames = 16;
const QColor kKey(255, 0, 255);

void DrawFolder(QPainter& p, int x, bool open) {
    QPainterPath tab;
    tab.addRoundedRect(x, 8, 16, 8, 2, 2);
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(232, 184, 64));
    p.drawPath(tab);
    p.drawRoundedRect(x, 12, 44, 26, 2, 2);
    if (open) {
        p.setBrush(QColor(248, 212, 110));
        QPolygon flap({QPoint(x + 4, 20), QPoint(x + 48, 20), QPoint(x + 44, 38), QPoint(x, 38)});
        p.drawPolygon(flap);
    }
}

void DrawSheet(QPainter& p, QPointF centre, double angle) {
    // save and restore keep this sheet's translation and rotation from reaching later drawing.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-8, -10, 16, 20));
    p.setPen(QPen(QColor(70, 110, 190), 1));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(-5, -6 + i * 4), QPointF(5, -6 + i * 4));
    p.restore();
}

QImage Frame(int index) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    // Filling with the key first makes every undrawn pixel transparent, including (0,0), which no
    // folder reaches.
    image.fill(kKey);
    QPainter p(&image);
    // Antialiased edges would blend into the key, leaving fringe pixels that match neither the key
    // nor a drawing colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawFolder(p, 8, true);
    DrawFolder(p, kWidth - 56, true);
    if (index > 0) {
        // Along an arc from the left folder to the right one.
        double t = double(index - 1) / double(kFrames - 2);
        // With t = (index - 1) / 14, frame 1 gives x 30, y 24, tilt -20. Frame 8 gives x 130, y
        // 10, tilt 0. Frame 15 gives x 230, y 24, tilt 20.
        double x = 30 + t * (kWidth - 60);
        double y = 24 - std::sin(t * M_PI) * 14;
        DrawSheet(p, QPointF(x, y), -20 + 40 * t);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.avi\n", argv[0]);
        return 2;
    }
    ZOZ::AviClip clip;
    clip.width = kWidth;
    clip.height = kHeight;
    // 80000 µs a frame is 12.5 frames a second, so one loop of 16 frames takes 1.28 s.
    clip.microSecPerFrame = 80000;
    for (int i = 0; i < kFrames; ++i) {
        QImage image = Frame(i);
        // Row-major, one ARGB value per pixel.
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[size_t(y) * kWidth + x] = image.pixel(x, y);
        clip.frames.push_back(std::move(pixels));
    }
    if (!clip.Save(argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
