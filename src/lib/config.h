/*
 * Holds the application's identity, its server origins and the key names under which settings are
 * stored. Both structs are exposed as single inline const objects, so every file that includes
 * this header shares the same strings.
 */
#pragma once
// Fixed application constants and the names of the settings keys.
#include <QString>

namespace tdx {

struct AppConstants {
    QString name = QStringLiteral("Tiendix");
    QString bundleId = QStringLiteral("lat.tiendix.desktop");
    // The TDX_ macros must expand to string literals, since QStringLiteral accepts nothing else.
    QString version = QStringLiteral(TDX_VERSION);
    QString prodApiBase = QStringLiteral(TDX_PROD_API_BASE);
    QString devApiBase = QStringLiteral(TDX_DEV_API_BASE);
    QString defaultApiBase = QStringLiteral(TDX_PROD_API_BASE);
    QString defaultDialPrefix = QStringLiteral("+502");
};
inline const AppConstants APP{};

// Settings keys as stored in tdx.secure.json.
struct StoreKeys {
    // These texts are the stored names themselves; changing one makes values saved under the old
    // name unreachable.
    QString apiBase = QStringLiteral("api_base");
    QString token = QStringLiteral("auth_token");
    QString tenant = QStringLiteral("tenant_id");
    QString user = QStringLiteral("auth_user");
    QString business = QStringLiteral("auth_business");
    QString locations = QStringLiteral("auth_locations");
    // Auth writes this key and the FEL one from its background refreshes, not from login() itself,
    // so both may be missing just after signing in.
    QString permissions = QStringLiteral("auth_permissions");
    QString felConfig = QStringLiteral("auth_fel_config");
    QString autoPrint = QStringLiteral("auto_print_receipt");
    QString healthTimeout = QStringLiteral("health_timeout_ms");
    QString printerName = QStringLiteral("printer_name");
    QString paperWidth = QStringLiteral("printer_paper_width");
    QString printerCodePage = QStringLiteral("printer_code_page");
    QString cashDrawer = QStringLiteral("cash_drawer_enabled");
    QString customerDisplay = QStringLiteral("customer_display_enabled");
    QString customerDisplayScreen = QStringLiteral("customer_display_screen");
};
inline const StoreKeys STORE_KEYS{};

inline constexpr const char *kSettingsFile = "tdx.secure.json";

} // namespace tdx
