#pragma once
// What the command line asks for. Read before the application object exists, so `--help` and
// `--version` answer without a display and a second start can hand its route over early.
#include <QString>
#include <QStringList>

namespace tdx {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString route;  // `--route PATH`, empty when not given
    QString text;   // what Help, Version and Error print
};

// `arguments` includes the program name first, as QCoreApplication::arguments() has it.
CommandLine readCommandLine(const QStringList &arguments);

} // namespace tdx
