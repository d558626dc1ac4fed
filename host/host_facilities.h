#pragma once
// What the desktop offers the program besides storage and HTTP: printing, biometric unlock, the
// opener, the clipboard and the two file dialogs. Each is a small interface, so screens and
// services call typed functions and tests put fakes in their place (tests/support/fake_host.h).
// The desktop's own implementations live beside this header (printing/printer_bridge.h,
// biometrics.h, opener.h, clipboard.h; file_dialogs.h needs the window library).
// Failures are HostError.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tdx {

// Receipt printers, through the system spooler.
class Printer {
public:
    virtual ~Printer() = default;
    // Hands `content` to the printer named `printer` (empty: the system's default) exactly as
    // given. Fails with the reason: a name that is no printer name, a spooler that refused or
    // could not be run.
    virtual QCoro::Task<> printText(QByteArray content, QString printer) = 0;
    // The same for content encoded in one of the printer's character tables: the printer is
    // switched to table `codeTable` (ESC t n) before the text.
    virtual QCoro::Task<> printTextInCodeTable(QByteArray content, QString printer, int codeTable) = 0;
    // `bytes` as a job of their own, with nothing added: no initialise, feed or cut (the cash
    // drawer's pulse must not waste paper). Fails as printText does.
    virtual QCoro::Task<> sendRaw(QByteArray bytes, QString printer) = 0;
    // The installed printers; never fails (a spooler that cannot be asked lists none).
    virtual QCoro::Task<QStringList> listPrinters() = 0;
    // Whether the print submission program is installed.
    virtual QCoro::Task<bool> printerAvailable() = 0;
};

// Unlocking the stored session with the system's biometric prompt.
class Biometrics {
public:
    virtual ~Biometrics() = default;
    virtual QCoro::Task<bool> available() = 0;
    // True when the user was verified. `reason` is shown in the system prompt; a blank one fails.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};

// Links and files handed to the desktop's own programs.
class Opener {
public:
    virtual ~Opener() = default;
    // Opens an HTTPS link in the default browser; any other link is refused (Kind::Refused).
    virtual void openUrl(const QString &url) = 0;
    // Opens an existing local file with the program the desktop has for its type.
    virtual void openFile(const QString &path) = 0;
    // Shows a local file in the file manager (opens its folder).
    virtual void revealItemInDir(const QString &path) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
};

// Asks the user for a file to open. `filter` is a name filter such as "CSV (*.csv)" (several
// separated by ";;"; empty: any file). The chosen file's absolute path; nullopt when cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual QCoro::Task<std::optional<QString>> chooseFile(QString title, QString filter) = 0;
};

// Asks the user where to save a file, starting from `suggestedName`. The chosen absolute path;
// nullopt when cancelled.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString suggestedName, QString filter) = 0;
};

// One of each, owned together by the services. Any left empty is filled by
// completeWithDesktop (below).
struct HostFacilities {
    std::unique_ptr<Printer> printer;
    std::unique_ptr<Biometrics> biometrics;
    std::unique_ptr<Opener> opener;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<FileChooser> fileChooser;
    std::unique_ptr<SaveDialog> saveDialog;
};

// Fills the empty facilities with the desktop's own. The two dialogs need the window library
// (useWindowDialogs in host/file_dialogs.h); a program without a window gets dialogs that refuse.
void completeWithDesktop(HostFacilities &facilities);

} // namespace tdx
