#pragma once
// The desktop's opener: HTTPS links go to the default browser, local files to the program the
// desktop has for them; anything else is refused.
#include "host/host_facilities.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace tdx {

class DesktopOpener : public Opener {
public:
    using Launcher = std::function<bool(const QUrl &)>;
    // The default launcher is the desktop's (QDesktopServices); tests pass their own.
    explicit DesktopOpener(Launcher launcher = {});
    // Throws HostError when the URL is not HTTPS or the desktop cannot open it.
    void openUrl(const QString &url) override;
    // Throws HostError when `path` is no existing file, is a program, or the desktop cannot open it.
    void openFile(const QString &path) override;
    void revealItemInDir(const QString &path) override;
    static bool isOpenable(const QUrl &url);

private:
    Launcher m_launch;
};

} // namespace tdx
