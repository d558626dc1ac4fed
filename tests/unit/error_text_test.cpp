// The shared wording of failed loads and failed writes, by kind of failure.
#include "lib/api.h"
#include "lib/error_text.h"
#include "lib/outbox.h"
#include "lib/schemas.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tdx {
namespace {

// Checks the two functions that turn a caught failure into text for the user. Both take a
// std::exception_ptr, so the tables build each failure directly and no request or outbox has to
// fail. errorText picks its sentence by the kind of failure and has a general one for the rest.
// writeFailureText passes on the words of an ApiError or OutboxError and otherwise returns the
// sentence its caller supplied.
TEST(ErrorText, WordsEachKindOfFailure)
{
    const Json noBody = nullptr;
    struct Case {
        const char *label;
        std::exception_ptr error;
        QString text;
    };
    // 401, 403 and 404 have sentences of their own that drop the server's message; 422, 500 and
    // 502 quote it after the status. In the "%1" row, chained QString::arg calls could go wrong,
    // because a later call also replaces markers in text inserted by an earlier one.
    const Case cases[] = {
        {"offline", std::make_exception_ptr(OfflineError()), QStringLiteral("No se pudo conectar con el servidor.")},
        {"401", std::make_exception_ptr(ApiError(401, QStringLiteral("Unauthenticated."), noBody)),
         QStringLiteral("Tu sesión expiró. Vuelve a iniciar sesión.")},
        {"403", std::make_exception_ptr(ApiError(403, QStringLiteral("Forbidden"), noBody)),
         QStringLiteral("Tu usuario no tiene permiso para esta sección.")},
        {"404", std::make_exception_ptr(ApiError(404, QStringLiteral("Not Found"), noBody)),
         QStringLiteral("Recurso no encontrado en el servidor (HTTP 404).")},
        {"500", std::make_exception_ptr(ApiError(500, QStringLiteral("Server Error"), noBody)),
         QStringLiteral("Error del servidor (HTTP 500: Server Error).")},
        {"422 with the server's message",
         std::make_exception_ptr(ApiError(422, QStringLiteral("El campo nombre es obligatorio."), noBody)),
         QStringLiteral("Error del servidor (HTTP 422: El campo nombre es obligatorio.).")},
        // A message that looks like a placeholder must come out as typed, not substituted.
        {"message with %1", std::make_exception_ptr(ApiError(502, QStringLiteral("fallo %1 %2"), noBody)),
         QStringLiteral("Error del servidor (HTTP 502: fallo %1 %2).")},
        {"response of unexpected shape",
         std::make_exception_ptr(ValidationError(QStringLiteral("login"), {{QStringLiteral("token"), QStringLiteral("texto")}})),
         QStringLiteral("Ocurrió un error inesperado.")},
        {"other exception", std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("Ocurrió un error inesperado.")},
        {"not an exception", std::make_exception_ptr(42), QStringLiteral("Ocurrió un error inesperado.")},
        {"null", std::exception_ptr(), QStringLiteral("Ocurrió un error inesperado.")},
    };
    for (const Case &c : cases) {
        // Every row fails at the same source line, so the label is what tells which one it was.
        SCOPED_TRACE(c.label);
        // The last rows need care: 42 is not a std::exception, so only a catch-all handler
        // receives it, and rethrowing a null exception_ptr is undefined, so null has to be told
        // apart first.
        EXPECT_EQ(errorText(c.error), c.text);
    }
}

// A failed write shows the server's own words or why this computer could not keep it; anything
// else gets the screen's own sentence, never a generic one and never an empty text.
TEST(WriteFailureText, ServerOrOutboxWordsElseTheScreensOwn)
{
    const Json noBody = nullptr;
    const QString fallback = QStringLiteral("No se pudo cobrar.");
    // The words name the cause and the file. The second argument of OutboxError, here
    // "SQLITE_FULL", must not appear in the text shown.
    const QString disk = QStringLiteral("No se puede guardar la venta en este equipo: el disco está lleno (tdx.offline.db).");
    struct Case {
        const char *label;
        std::exception_ptr error;
        QString text;
    };
    // The same failures read differently here than in errorText: a 401 gives "Unauthenticated."
    // and not the sentence about the expired session, a message is shown without its HTTP status,
    // and being offline gives the caller's sentence.
    const Case cases[] = {
        {"refusal with a message", std::make_exception_ptr(ApiError(422, QStringLiteral("Stock insuficiente."), noBody)),
         QStringLiteral("Stock insuficiente.")},
        {"401 keeps the server's words", std::make_exception_ptr(ApiError(401, QStringLiteral("Unauthenticated."), noBody)),
         QStringLiteral("Unauthenticated.")},
        // An empty message must not read as "no failure" to a caller that tests for empty text.
        {"refusal without a message", std::make_exception_ptr(ApiError(500, QString(), noBody)), fallback},
        {"message with %1", std::make_exception_ptr(ApiError(400, QStringLiteral("fallo %1"), noBody)), QStringLiteral("fallo %1")},
        {"outbox could not keep it", std::make_exception_ptr(OutboxError(disk, QStringLiteral("SQLITE_FULL"))), disk},
        {"outbox without words", std::make_exception_ptr(OutboxError(QString(), QStringLiteral("?"))), fallback},
        {"offline", std::make_exception_ptr(OfflineError()), fallback},
        {"response of unexpected shape",
         std::make_exception_ptr(ValidationError(QStringLiteral("sell"), {{QStringLiteral("id"), QStringLiteral("texto")}})), fallback},
        {"other exception", std::make_exception_ptr(std::runtime_error("boom")), fallback},
        {"not an exception", std::make_exception_ptr(42), fallback},
        {"null", std::exception_ptr(), fallback},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The fallback is passed for every row, so rows with words of their own also prove that it
        // does not replace them.
        EXPECT_EQ(writeFailureText(c.error, fallback), c.text);
    }
}

} // namespace
} // namespace tdx
