#include "host/host_commands.h"

#include "host/host_error.h"

namespace tdx {

HostCommands::HostCommands()
{
    // This host offers no biometric prompt; the answers are definite so the
    // interface never shows the option.
    add(QStringLiteral("biometric_available"), [](const Json &) -> QCoro::Task<Json> { co_return Json(false); });
    add(QStringLiteral("biometric_authenticate"), [](const Json &args) -> QCoro::Task<Json> {
        if (!args.is_object() || !args.contains("reason") || !args["reason"].is_string())
            throw HostError(QStringLiteral("argumento inválido: se requiere `reason` de tipo texto"));
        co_return Json(false);
    });
}

void HostCommands::add(const QString &name, Handler handler) { m_handlers[name] = std::move(handler); }

QCoro::Task<Json> HostCommands::invoke(QString name, Json args) const
{
    auto it = m_handlers.find(name);
    if (it == m_handlers.end()) throw HostError(QStringLiteral("comando no permitido: %1").arg(name), HostError::Kind::Refused);
    co_return co_await it->second(args);
}

} // namespace tdx
