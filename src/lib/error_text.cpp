/*
 * Turns a captured exception into the sentence a screen shows, by rethrowing it and letting the
 * catch clauses sort it by type. Nothing escapes from that rethrow: types without a clause of
 * their own end in the general sentence or the caller's fallback.
 */
#include "lib/error_text.h"

#include "lib/api.h"
#include "lib/outbox.h"

namespace tdx {

QString errorText(std::exception_ptr error) { return errorText(error, LoadErrorWords{}); }

QString errorText(std::exception_ptr error, const LoadErrorWords &words)
{
    const QString unexpected = words.unexpected.value_or(QStringLiteral("Ocurrió un error inesperado."));
    if (!error) return unexpected;
    const auto statusText = [](const QString &pattern, const ApiError &e) {
        QString out = pattern;
        // The message goes in last, so a "%1" inside the server's own text stays as it is. Status
        // 500 with message "x" gives "Error del servidor (HTTP 500: x)." by default.
        return out.replace(QLatin1String("%1"), QString::number(e.status)).replace(QLatin1String("%2"), e.message);
    };
    try {
        std::rethrow_exception(error);
    } catch (const OfflineError &) {
        return words.offline.value_or(QStringLiteral("No se pudo conectar con el servidor."));
    } catch (const ApiError &e) {
        switch (e.status) {
        // The one status whose sentence a screen cannot replace.
        case 401: return QStringLiteral("Tu sesión expiró. Vuelve a iniciar sesión.");
        case 403: return words.forbidden.value_or(QStringLiteral("Tu usuario no tiene permiso para esta sección."));
        case 404: return statusText(words.notFound.value_or(QStringLiteral("Recurso no encontrado en el servidor (HTTP 404).")), e);
        default: return statusText(words.server.value_or(QStringLiteral("Error del servidor (HTTP %1: %2).")), e);
        }
    } catch (...) {
        return unexpected;
    }
}

QString writeFailureText(std::exception_ptr error, const QString &fallback)
{
    if (!error) return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &e) {
        // An empty message leaves the handler and falls through to the fallback below.
        if (!e.message.isEmpty()) return e.message;
    } catch (const OutboxError &e) {
        if (!e.message().isEmpty()) return e.message();
    } catch (...) {
    }
    return fallback;
}

} // namespace tdx
