/*
 * Builds a warning-toned label with an explanatory tooltip, hidden until a caller turns it on
 * through setShown().
 */
#include "components/reports/cache_badge.h"

namespace tdx {

CacheBadge::CacheBadge(QWidget *parent) : QLabel(QStringLiteral("En caché"), parent)
{
    setObjectName(QStringLiteral("Chip"));
    setProperty("tone", QStringLiteral("warning"));
    setToolTip(QStringLiteral("Sin conexión: se muestra lo último que se cargó."));
    hide();
}

} // namespace tdx
