/*
 * Holds the rules that report screens share: which dates a preset means, how filters change, how a
 * read is named and queried, and how statuses and figures are worded. The filter state keeps the
 * day, preset, custom dates and branch; its setters ignore a value already held, recompute the
 * range where dates matter, and then emit changed(). ReportSource listens and passes the range and
 * branch to the scope and query builders, which depend on their arguments alone.
 */
#include "lib/report_frame.h"

#include <QLocale>

namespace tdx {

const std::vector<RangePreset> &rangePresets()
{
    // Built once, on the first call, and not modified afterwards, so the pointers presetById hands
    // out into this list stay valid. Each entry takes the day as an argument, so no date is frozen
    // into the list.
    static const std::vector<RangePreset> presets = [] {
        using R = std::function<DateRange(const QDate &)>;
        const auto fixed = [](QString id, QString label, R resolve) { return RangePreset{std::move(id), std::move(label), std::move(resolve)}; };
        return std::vector<RangePreset>{
            fixed(QStringLiteral("today"), QStringLiteral("Hoy"), [](const QDate &d) { return DateRange{iso(d), iso(d)}; }),
            fixed(QStringLiteral("yesterday"), QStringLiteral("Ayer"),
                  [](const QDate &d) { return DateRange{iso(d.addDays(-1)), iso(d.addDays(-1))}; }),
            fixed(QStringLiteral("last7"), QStringLiteral("Últimos 7 días"), [](const QDate &d) { return lastNDays(7, d); }),
            fixed(QStringLiteral("last15"), QStringLiteral("Últimos 15 días"), [](const QDate &d) { return lastNDays(15, d); }),
            fixed(QStringLiteral("thisMonth"), QStringLiteral("Este mes"), [](const QDate &d) { return monthToDate(d); }),
            fixed(QStringLiteral("lastMonth"), QStringLiteral("Mes anterior completo"), [](const QDate &d) { return lastMonth(d); }),
            fixed(QStringLiteral("last1m"), QStringLiteral("Último mes hasta hoy"), [](const QDate &d) { return lastNMonths(1, d); }),
            fixed(QStringLiteral("last2m"), QStringLiteral("Últimos 2 meses"), [](const QDate &d) { return lastNMonths(2, d); }),
            fixed(QStringLiteral("last3m"), QStringLiteral("Últimos 3 meses"), [](const QDate &d) { return lastNMonths(3, d); }),
            fixed(QStringLiteral("last6m"), QStringLiteral("Últimos 6 meses"), [](const QDate &d) { return lastNMonths(6, d); }),
            fixed(QStringLiteral("last12m"), QStringLiteral("Último año"), [](const QDate &d) { return lastNMonths(12, d); }),
            fixed(QStringLiteral("thisYear"), QStringLiteral("Este año"), [](const QDate &d) { return yearToDate(d); }),
            fixed(QStringLiteral("lastYear"), QStringLiteral("Año pasado"), [](const QDate &d) { return lastYear(d); }),
            RangePreset{CUSTOM_PRESET, QStringLiteral("Personalizado"), {}},
        };
    }();
    return presets;
}

const RangePreset *presetById(const QString &id)
{
    for (const RangePreset &p : rangePresets())
        if (p.id == id) return &p;
    return nullptr;
}

DateRange resolveRange(const QString &presetId, const QString &customStart, const QString &customEnd, const QDate &today)
{
    // Custom is settled before the lookup because its list entry has an empty `resolve`. The two
    // dates come back as given, with no check of their order; ReportFiltersState keeps that order
    // in its setters.
    if (presetId == CUSTOM_PRESET) return {customStart, customEnd};
    const RangePreset *preset = presetById(presetId);
    // Testing `resolve` as well as the pointer matters: calling an empty std::function throws.
    return preset && preset->resolve ? preset->resolve(today) : monthToDate(today);
}

ReportFiltersState::ReportFiltersState(const QDate &today, QString preset, std::optional<std::int64_t> locationId, QObject *parent)
    : QObject(parent), m_today(today), m_preset(std::move(preset)), m_locationId(locationId)
{
    const DateRange start = monthToDate(today);
    m_customStart = start.start;
    m_customEnd = start.end;
    // Assigned directly instead of through resolve(), since nothing can be connected to changed()
    // yet.
    m_range = resolveRange(m_preset, m_customStart, m_customEnd, m_today);
}

void ReportFiltersState::resolve()
{
    // The range is stored before the signal goes out, so listeners read the new one. The signal is
    // sent even if the range comes out equal, as when a custom date changes while "today" is the
    // preset.
    m_range = resolveRange(m_preset, m_customStart, m_customEnd, m_today);
    emit changed();
}

void ReportFiltersState::setPreset(const QString &preset)
{
    if (preset == m_preset) return;
    m_preset = preset;
    resolve();
}

// The two custom dates never cross: a start after the end (or an end before the start) is held
// at the other date, as the date fields themselves allow.
void ReportFiltersState::setCustomStart(const QString &date)
{
    // Dates are compared as text, which matches calendar order only for the year-month-day form
    // with leading zeros. With the end at 2024-05-31, a start of 2024-06-10 is held at 2024-05-31;
    // an empty end sets no limit.
    const QString held = !m_customEnd.isEmpty() && date > m_customEnd ? m_customEnd : date;
    if (held == m_customStart) return;
    m_customStart = held;
    resolve();
}

void ReportFiltersState::setCustomEnd(const QString &date)
{
    // An empty text sorts before any date, so passing one while a start is set yields the start.
    const QString held = !m_customStart.isEmpty() && date < m_customStart ? m_customStart : date;
    if (held == m_customEnd) return;
    m_customEnd = held;
    resolve();
}

void ReportFiltersState::setLocationId(std::optional<std::int64_t> locationId)
{
    if (locationId == m_locationId) return;
    m_locationId = locationId;
    // The branch plays no part in the dates, so the range is not resolved again.
    emit changed();
}

namespace {
QString branchPart(const std::optional<std::int64_t> &locationId)
{
    // The word "all" cannot be mistaken for a branch, since ids are written as digits.
    return locationId ? QString::number(*locationId) : QStringLiteral("all");
}
} // namespace

QString reportScope(const QString &name, const DateRange &range, const std::optional<std::int64_t> &locationId)
{
    // This text is a cache key: a different order or separator would make reads look under another
    // name than the one they were stored with.
    return QStringList{name, range.start, range.end, branchPart(locationId)}.join(QLatin1Char('-'));
}

QString branchReportScope(const QString &name, const std::optional<std::int64_t> &locationId)
{
    return name + QLatin1Char('-') + branchPart(locationId);
}

QString pagedReportScope(const QString &name, const DateRange &range, const std::optional<std::int64_t> &locationId,
                         std::int64_t page)
{
    return reportScope(name, range, locationId) + QStringLiteral("-p") + QString::number(page);
}

ReportQuery reportQueryOf(const DateRange &range, const std::optional<std::int64_t> &locationId, std::optional<std::int64_t> page)
{
    ReportQuery q;
    q.start_date = range.start;
    q.end_date = range.end;
    q.location_id = locationId;
    q.page = page;
    return q;
}

QString unpaidStatusLabel(const QString &status)
{
    // Only blankness is judged on trimmed text. The keys below must match exactly, so "due " with
    // a trailing space is returned unchanged.
    if (status.trimmed().isEmpty()) return QStringLiteral("Pendiente");
    if (status == QLatin1String("due")) return QStringLiteral("Por pagar");
    if (status == QLatin1String("partial")) return QStringLiteral("Pago parcial");
    if (status == QLatin1String("overdue")) return QStringLiteral("Vencido");
    return status;
}

QString paymentMethodLabel(const QString &method)
{
    if (method.isEmpty()) return QStringLiteral("—");
    static const std::pair<const char *, const char *> labels[] = {
        {"cash", "Efectivo"}, {"card", "Tarjeta"}, {"cheque", "Cheque"},
        {"bank_transfer", "Transferencia"}, {"other", "Otro"}, {"advance", "Anticipo"},
    };
    for (const auto &[key, label] : labels)
        if (method == QLatin1String(key)) return QString::fromUtf8(label);
    static const QString customPrefix = QStringLiteral("custom_pay_");
    if (method.startsWith(customPrefix)) {
        bool ok = false;
        const int n = method.mid(customPrefix.size()).toInt(&ok);
        // The length test admits exactly one character after the prefix. "custom_pay_07" parses to
        // 7 but has 13 characters instead of 12, so it falls through and is returned as it came.
        if (ok && n >= 1 && n <= 7 && method.size() == customPrefix.size() + 1)
            return QStringLiteral("Pago personalizado %1").arg(n);
    }
    return method;
}

double estimatedCostOfSales(double totalSell, double grossProfit)
{
    // Sales of 1000 with a gross profit of 300 give 700; a profit of 1200 would give -200 and is
    // held at 0.
    return std::max(totalSell - grossProfit, 0.0);
}

QString expenseShareText(double categoryTotal, double total)
{
    // Written as a negated test so that NaN, which fails every comparison, also gets the dash
    // along with zero and negative totals. 30 of 40 gives "75.0%".
    if (!(total > 0)) return QStringLiteral("—");
    return QString::number(categoryTotal / total * 100.0, 'f', 1) + QLatin1Char('%');
}

QString expenseCategoryName(const std::optional<QString> &category)
{
    // Only a missing category becomes "Otros"; one that is present but empty stays empty.
    return category ? *category : QStringLiteral("Otros");
}

} // namespace tdx
