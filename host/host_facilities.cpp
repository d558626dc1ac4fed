/*
 * Gives every empty slot of a HostFacilities a default implementation and leaves the slots already
 * set untouched, so fakes or real dialogs installed earlier survive.
 */
#include "host/host_facilities.h"

#include "host/biometrics.h"
#include "host/clipboard.h"
#include "host/host_error.h"
#include "host/opener.h"
#include "host/printing/printer_bridge.h"

namespace tdx {

namespace {

// A program without a window (the soak driver, the benchmarks) has nowhere to show a dialog.
const QString kNoWindow = QStringLiteral("este programa no tiene ventana para mostrar el diálogo");

class WindowlessFileChooser : public FileChooser {
public:
    QCoro::Task<std::optional<QString>> chooseFile(QString, QString) override
    {
        throw HostError(kNoWindow, HostError::Kind::Refused);
        // Never reached, but its presence makes this function a coroutine: the refusal is then
        // kept in the returned task and rethrown at co_await, not at the call.
        co_return std::nullopt;
    }
};

class WindowlessSaveDialog : public SaveDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSavePath(QString, QString, QString) override
    {
        throw HostError(kNoWindow, HostError::Kind::Refused);
        co_return std::nullopt;
    }
};

} // namespace

void completeWithDesktop(HostFacilities &f)
{
    if (!f.printer) f.printer = std::make_unique<SpoolerPrinter>();
    if (!f.biometrics) f.biometrics = std::make_unique<HostBiometrics>();
    if (!f.opener) f.opener = std::make_unique<DesktopOpener>();
    if (!f.clipboard) f.clipboard = std::make_unique<SystemClipboard>();
    // useWindowDialogs also skips filled slots, so it has to run before this; afterwards the
    // refusing dialogs would stay.
    if (!f.fileChooser) f.fileChooser = std::make_unique<WindowlessFileChooser>();
    if (!f.saveDialog) f.saveDialog = std::make_unique<WindowlessSaveDialog>();
}

} // namespace tdx
