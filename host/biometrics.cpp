/*
 * Answers both biometric calls with a fixed false, without ever suspending.
 */
#include "host/biometrics.h"

#include "host/host_error.h"

namespace tdx {

QCoro::Task<bool> HostBiometrics::available() { co_return false; }

QCoro::Task<bool> HostBiometrics::authenticate(QString reason)
{
    // Thrown inside a coroutine, so the caller meets it at co_await.
    if (reason.trimmed().isEmpty()) throw HostError(QStringLiteral("argumento inválido: se requiere `reason` de tipo texto"));
    co_return false;
}

} // namespace tdx
