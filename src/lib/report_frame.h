#pragma once
// What every report screen shares, without widgets: the date-range presets, the filter state a
// report owns while it is open, the offline-cache scopes of its reads, the payment-method labels
// and the few figures the program computes itself.
#include "lib/dates.h"
#include "lib/erp/reports.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tdx {

struct RangePreset {
    QString id;
    QString label;
    // None for `custom`: the two dates the user picks.
    std::function<DateRange(const QDate &today)> resolve;
};

// Narrowest first, in the order the preset choice lists them.
const std::vector<RangePreset> &rangePresets();
#define RANGE_PRESETS (::tdx::rangePresets())
inline const QString DEFAULT_PRESET = QStringLiteral("thisMonth");
inline const QString CUSTOM_PRESET = QStringLiteral("custom");

// The preset with that id, or none.
const RangePreset *presetById(const QString &id);

// The range of a preset on `today`: the custom dates for `custom`, month-to-date for an unknown id.
DateRange resolveRange(const QString &presetId, const QString &customStart, const QString &customEnd, const QDate &today);

// A report's filters while it is open. The range is resolved when the state is made and again
// whenever the preset or a custom date changes, never by merely reading it: a screen left open
// past midnight keeps its range until the user changes something.
class ReportFiltersState : public QObject {
    Q_OBJECT
public:
    // `today`: the local day the screen opened; the custom dates start as its month to date.
    explicit ReportFiltersState(const QDate &today, QString preset = DEFAULT_PRESET,
                                std::optional<std::int64_t> locationId = std::nullopt, QObject *parent = nullptr);

    const QString &preset() const { return m_preset; }
    const QString &customStart() const { return m_customStart; }
    const QString &customEnd() const { return m_customEnd; }
    const std::optional<std::int64_t> &locationId() const { return m_locationId; }
    const DateRange &range() const { return m_range; }

    void setPreset(const QString &preset);
    void setCustomStart(const QString &date);
    void setCustomEnd(const QString &date);
    void setLocationId(std::optional<std::int64_t> locationId);

signals:
    // Any of the four (and so perhaps the range) changed.
    void changed();

private:
    void resolve();

    QDate m_today;
    QString m_preset;
    QString m_customStart, m_customEnd;
    std::optional<std::int64_t> m_locationId;
    DateRange m_range;
};

// Offline-cache scope of a report read: "{name}-{start}-{end}-{branch id or all}", and for a paged
// report "-p{page}" after it (product-sell-2024-05-01-2024-05-31-all-p1).
QString reportScope(const QString &name, const DateRange &range, const std::optional<std::int64_t> &locationId);
QString pagedReportScope(const QString &name, const DateRange &range, const std::optional<std::int64_t> &locationId,
                         std::int64_t page);
// Scope of a report with no date range, only a branch: "{name}-{branch id or all}" (stock-report-all).
QString branchReportScope(const QString &name, const std::optional<std::int64_t> &locationId);

// The report query of a range and branch; `page` only for paged reports.
ReportQuery reportQueryOf(const DateRange &range, const std::optional<std::int64_t> &locationId,
                          std::optional<std::int64_t> page = std::nullopt);

// "Efectivo", "Tarjeta" … for the ERP's payment-method keys; "—" for none; unknown keys unchanged.
QString paymentMethodLabel(const QString &method);
// An unpaid payment status in Spanish: "due" → "Por pagar", "partial" → "Pago parcial",
// "overdue" → "Vencido"; empty → "Pendiente"; any other text unchanged.
QString unpaidStatusLabel(const QString &status);

// ---- figures the financial reports compute -------------------------------------------------

// The income statement's cost of sales: sales less gross profit, never below 0.
double estimatedCostOfSales(double totalSell, double grossProfit);
// A category's share of the expense total: "75.0%", or "—" when the total is not above 0.
QString expenseShareText(double categoryTotal, double total);
// The category's name, "Otros" for expenses filed under none.
QString expenseCategoryName(const std::optional<QString> &category);

} // namespace tdx
