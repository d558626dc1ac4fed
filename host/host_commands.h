#pragma once
// Host commands: a name plus a JSON object of named arguments, answered with JSON.
#include "host/json.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <map>

namespace tdx {

class HostCommands {
public:
    using Handler = std::function<QCoro::Task<Json>(const Json &args)>;

    HostCommands();  // registers the built-in biometric commands
    // Other host parts (the printer bridge) add theirs.
    void add(const QString &name, Handler handler);
    // Fails with HostError for a command outside the granted set or bad arguments.
    QCoro::Task<Json> invoke(QString name, Json args = Json::object()) const;

private:
    std::map<QString, Handler> m_handlers;
};

} // namespace tdx
