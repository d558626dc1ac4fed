#pragma once
// Opener service: hands HTTPS links to the default browser; anything else is refused.
#include <QString>
#include <QUrl>
#include <functional>

namespace tdx {

class Opener {
public:
    using Launcher = std::function<bool(const QUrl &)>;
    // The default launcher is the desktop's (QDesktopServices); tests pass their own.
    explicit Opener(Launcher launcher = {});
    // Throws HostError when the URL is not HTTPS or the desktop cannot open it.
    void openUrl(const QString &url) const;
    // Shows a local file in the file manager (opens its folder).
    void revealItemInDir(const QString &path) const;
    static bool isOpenable(const QUrl &url);

private:
    Launcher m_launch;
};

} // namespace tdx
