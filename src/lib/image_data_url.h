#pragma once
// Product pictures are shrunk and re-encoded before upload, so a phone photo does not become a
// multi-megabyte request.
#include <QString>
#include <stdexcept>

namespace tdx {

// Why a picture could not be turned into a data URL. name() is one of "read-failed",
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
