/*
 * Reduces the address of the store pages to one normal form or refuses it with a reason to show.
 * The stored value goes through the same check again when it is read, so one that no longer passes
 * gives empty text instead of a bad link.
 */
#include "lib/ecommerce/store_origin.h"

#include "lib/secure_store.h"

#include <QUrl>

namespace tdx::ecommerce {

std::variant<QString, StoreOriginRefusal> checkStoreOrigin(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) return QString();
    // Strict mode refuses a malformed address where the tolerant one would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return StoreOriginRefusal{QStringLiteral("La dirección de la tienda debe ser una dirección https:// "
                                                 "(por ejemplo, https://tiendas.ejemplo.com).")};
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() || (url.path() != QLatin1String("/") && !url.path().isEmpty()))
        return StoreOriginRefusal{QStringLiteral("Escribe solo el origen de la tienda, sin ruta ni parámetros "
                                                 "(por ejemplo, https://tiendas.ejemplo.com).")};
    // Rebuilt from its parts, so case and a closing slash make no difference; the encoded form
    // gives an international host in ASCII.
    QString origin = QStringLiteral("https://") + url.host(QUrl::FullyEncoded).toLower();
    // port() is -1 when none was typed. 443 is the https default and is dropped, while 8443 is
    // kept.
    if (url.port() > 0 && url.port() != 443) origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

QCoro::Task<QString> readStoreOrigin(SecureStore &store)
{
    const Json value = co_await store.get(kStoreOriginKey);
    if (!value.is_string()) co_return QString();
    const auto checked = checkStoreOrigin(QString::fromStdString(value.get<std::string>()));
    if (const QString *origin = std::get_if<QString>(&checked)) co_return *origin;
    co_return QString();
}

} // namespace tdx::ecommerce
