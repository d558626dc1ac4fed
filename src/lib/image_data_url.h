#pragma once
// Product pictures are shrunk and re-encoded before upload, so a phone photo does not become a
// multi-megabyte request.
#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace tdx {

// The largest picture file taken: far above any phone photo, far below what would stall the
// program reading it.
inline constexpr qint64 kMaxPictureFileBytes = 30 * 1024 * 1024;

// Why a picture could not be turned into a data URL. name() is one of "read-failed",
// "too-large" (the file is above kMaxPictureFileBytes; refused before a byte is read),
// "decode-failed", "no-canvas" or "encode-failed".
class ImageError : public std::runtime_error {
public:
    explicit ImageError(const QString &name) : std::runtime_error(name.toStdString()), m_name(name) {}
    QString name() const { return m_name; }

private:
    QString m_name;
};

// "data:image/jpeg;base64,…" of the picture in `path`, scaled down (never up) so that its longer
// side is at most `longestEdge` pixels, as JPEG at quality 82. Throws ImageError.
QString imageToDataUrl(const QString &path, int longestEdge = 1024);

} // namespace tdx
