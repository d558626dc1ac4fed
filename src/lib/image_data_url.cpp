#include "lib/image_data_url.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tdx {

QString imageToDataUrl(const QString &path, int longestEdge)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ImageError(QStringLiteral("read-failed"));
    // By its size first: a huge file is refused before it is read into memory.
    if (file.size() > kMaxPictureFileBytes) throw ImageError(QStringLiteral("too-large"));
    QByteArray bytes = file.read(kMaxPictureFileBytes + 1);
    // A file that grew after its size was read (a special file, or one being written) is refused
    // too rather than read on.
    if (bytes.size() > kMaxPictureFileBytes) throw ImageError(QStringLiteral("too-large"));
    if (file.error() != QFileDevice::NoError) throw ImageError(QStringLiteral("read-failed"));
    file.close();

    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // Phone photos are stored sideways with an orientation tag; upload them the way they are seen.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) throw ImageError(QStringLiteral("decode-failed"));

    const int w = picture.width();
    const int h = picture.height();
    const double scale = std::min(1.0, static_cast<double>(longestEdge) / std::max(w, h));
    // At least one pixel each way, so a long thin strip still yields a picture.
    const int newW = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int newH = std::max(1, static_cast<int>(std::lround(h * scale)));

    QImage canvas(newW, newH, QImage::Format_RGB32);
    if (canvas.isNull()) throw ImageError(QStringLiteral("no-canvas"));
    // JPEG has no transparency: transparent areas come out white rather than black.
    canvas.fill(Qt::white);
    {
        QPainter painter;
        if (!painter.begin(&canvas)) throw ImageError(QStringLiteral("no-canvas"));
        if (newW == w && newH == h)
            painter.drawImage(0, 0, picture);
        else
            painter.drawImage(0, 0, picture.scaled(newW, newH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(82);
    if (!writer.write(canvas)) throw ImageError(QStringLiteral("encode-failed"));

    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}

} // namespace tdx
