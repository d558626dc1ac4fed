#include "lib/error_text.h"

#include "lib/api.h"
#include "lib/outbox.h"

namespace tdx {

QString errorText(std::exception_ptr error)
{
    const QString unexpected = QStringLiteral("Ocurrió un error inesperado.");
    if (!error) return unexpected;
    try {
        std::rethrow_exception(error);
    } catch (const OfflineError &) {
        return QStringLiteral("No se pudo conectar con el servidor.");
    } catch (const ApiError &e) {
        switch (e.status) {
        case 401: return QStringLiteral("Tu sesión expiró. Vuelve a iniciar sesión.");
        case 403: return QStringLiteral("Tu usuario no tiene permiso para esta sección.");
        case 404: return QStringLiteral("Recurso no encontrado en el servidor (HTTP 404).");
        default: return QStringLiteral("Error del servidor (HTTP %1: %2).").arg(QString::number(e.status), e.message);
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
        if (!e.message.isEmpty()) return e.message;
    } catch (const OutboxError &e) {
        if (!e.message().isEmpty()) return e.message();
    } catch (...) {
    }
    return fallback;
}

} // namespace tdx
