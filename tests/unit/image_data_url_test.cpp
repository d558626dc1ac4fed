/*
 * Checks that a picture file on disk becomes a base64 JPEG data URL, or fails with an ImageError
 * whose name tells the caller why. The fixture writes each source file into its own temporary
 * folder, passes the path to imageToDataUrl, and jpegBytes turns the answer back into JPEG bytes.
 * The tests then look at decoded sizes and pixels instead of the encoded text, which may differ
 * between encoders.
 */
#include "lib/image_data_url.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace tdx {
namespace {

const QString kPrefix = QStringLiteral("data:image/jpeg;base64,");

// Uses EXPECT because ASSERT needs a function returning void. On a wrong prefix the failure is
// recorded and the cut still happens, so the caller's own checks go on.
QByteArray jpegBytes(const QString &dataUrl)
{
    EXPECT_TRUE(dataUrl.startsWith(kPrefix));
    return QByteArray::fromBase64(dataUrl.mid(kPrefix.size()).toLatin1());
}

class ImageToDataUrlTest : public ::testing::Test {
protected:
    QString writeImage(const QString &name, int w, int h, QColor fill, QImage::Format format = QImage::Format_RGB32)
    {
        QImage image(w, h, format);
        image.fill(fill);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path)) << name.toStdString();
        return path;
    }
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        // The QFile closes when the function returns, so the bytes are on disk before a test opens
        // the path.
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(ImageToDataUrlTest, ShrinksToTheLongestEdgeAndNeverEnlarges)
{
    struct Case {
        int w, h, edge;
        int expectedW, expectedH;
    };
    // The longest edge sets the scale and the other side follows: 300x400 to 100 gives 300 * 100 /
    // 400 = 75 wide. The 800x600 picture is already under 1024 and keeps its size.
    const std::vector<Case> cases = {
        {4000, 3000, 1024, 1024, 768},
        {3000, 2000, 1024, 1024, 683},  // 682.67 rounds up
        {300, 400, 100, 75, 100},
        {800, 600, 1024, 800, 600},
        {300, 200, 100, 100, 67},
        {1000, 1, 100, 100, 1}, // a strip keeps at least one pixel
    };
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1x%2 to %3").arg(c.w).arg(c.h).arg(c.edge);
        // The source format does not matter: PNG in, JPEG out.
        const QString path = writeImage(label + QStringLiteral(".png"), c.w, c.h, Qt::darkBlue);
        // The 1024 cases leave the edge out, which also pins 1024 as the default argument.
        const QByteArray jpeg = jpegBytes(c.edge == 1024 ? imageToDataUrl(path) : imageToDataUrl(path, c.edge));
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8")) << label.toStdString();
        const QImage decoded = QImage::fromData(jpeg, "JPEG");
        EXPECT_EQ(decoded.size(), QSize(c.expectedW, c.expectedH)) << label.toStdString();
    }
}

TEST_F(ImageToDataUrlTest, TransparentAreasBecomeWhite)
{
    const QString path = writeImage(QStringLiteral("clear.png"), 40, 40, Qt::transparent, QImage::Format_ARGB32);
    const QImage decoded = QImage::fromData(jpegBytes(imageToDataUrl(path)), "JPEG");
    ASSERT_FALSE(decoded.isNull());
    // Qt::transparent is black with zero alpha, so merely dropping the alpha would give a grey of
    // 0. JPEG is lossy, hence a threshold near 255 and not equality.
    EXPECT_GT(qGray(decoded.pixel(20, 20)), 245);
}

TEST_F(ImageToDataUrlTest, NamesWhyItFailed)
{
    struct Case {
        const char *label;
        QString path;
        QString error;
    };
    // The cut PNG holds its eight signature bytes and nothing after them, so it looks like a
    // picture but has no header to decode.
    const std::vector<Case> cases = {
        {"missing file", dir.filePath(QStringLiteral("nope.jpg")), QStringLiteral("read-failed")},
        {"empty file", writeBytes(QStringLiteral("empty.jpg"), {}), QStringLiteral("decode-failed")},
        {"not a picture", writeBytes(QStringLiteral("notes.jpg"), "precio: 12.50\n"), QStringLiteral("decode-failed")},
        {"truncated picture", writeBytes(QStringLiteral("cut.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)),
         QStringLiteral("decode-failed")},
    };
    for (const auto &c : cases) {
        try {
            imageToDataUrl(c.path);
            // Reached only when nothing was thrown; without it a silent success would pass the
            // test.
            ADD_FAILURE() << c.label << ": no error";
        } catch (const ImageError &e) {
            EXPECT_EQ(e.name(), c.error) << c.label;
        }
    }
}

// A file above the limit is refused by its size, before it is read: a 1.5 GB file (sparse here,
// so the test writes nothing) answers at once, and so does one a byte over the limit.
TEST_F(ImageToDataUrlTest, AHugeFileIsRefusedByItsSizeFirst)
{
    // The first size is the smallest that must be refused, which fixes the limit itself as still
    // allowed.
    for (const qint64 size : {kMaxPictureFileBytes + 1, qint64(1536) * 1024 * 1024}) {
        const QString path = dir.filePath(QStringLiteral("huge-%1.jpg").arg(size));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("\xFF\xD8\xFF", 3);  // a JPEG's first bytes
            ASSERT_TRUE(f.resize(size));
        }
        try {
            imageToDataUrl(path);
            ADD_FAILURE() << size << ": no error";
        } catch (const ImageError &e) {
            EXPECT_EQ(e.name(), QStringLiteral("too-large")) << size;
        }
    }
}

} // namespace
} // namespace tdx
