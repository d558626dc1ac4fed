#pragma once
// The origin of the service's public store pages (stores without a domain of their own live at
// {origin}/tienda/{slug}): a setting of the installation, `store_origin`, https only.
#include <QCoroTask>
#include <QString>

#include <variant>

namespace tdx {
class SecureStore;
}

namespace tdx::ecommerce {

inline const QString kStoreOriginKey = QStringLiteral("store_origin");

struct StoreOriginRefusal {
    QString reason;
};

// The origin to store ("https://host[:port]") for what a person typed, the empty text for an
// empty field (no origin), or why it is refused: anything but an https address of a host, or an
// address with a path, query or credentials.
std::variant<QString, StoreOriginRefusal> checkStoreOrigin(const QString &typed);

// The stored origin; empty when none is set or the stored value is not an https origin.
QCoro::Task<QString> readStoreOrigin(SecureStore &store);

} // namespace tdx::ecommerce
