#pragma once
// The two file dialogs on QFileDialog (the desktop's own dialog where the platform has one). They
// need QtWidgets, so they live in the window library; the program's context puts them in place
// before the services are built (useWindowDialogs).
#include "host/host_facilities.h"

namespace tdx {

// Starts in the user's documents folder. The dialog is modal to the active window and the event
// loop keeps running while it is open.
class QtFileChooser : public FileChooser {
public:
    QCoro::Task<std::optional<QString>> chooseFile(QString title, QString filter) override;
};

// Starts in the user's documents folder with the suggested name made safe (safeFileName); a name
// typed without an extension gets the filter's (defaultSuffix). Asks before replacing a file.
class QtSaveDialog : public SaveDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString suggestedName, QString filter) override;
};

// Puts the two Qt dialogs where `facilities` has none (a test's fakes stay).
void useWindowDialogs(HostFacilities &facilities);

// A suggested name as one file name inside the starting folder: path separators and control
// characters become "-", and a name of only dots becomes empty.
QString safeFileName(const QString &name);
// The first extension a name filter offers: "CSV (*.csv);;PDF (*.pdf)" gives "csv"; "" when the
// first filter names none ("Todos (*)").
QString defaultSuffix(const QString &filter);

} // namespace tdx
