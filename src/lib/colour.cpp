/*
 * Turns colour text into a QColor by trying the hex form and then the hsl form on trimmed,
 * lower-cased input. Each reader returns nullopt for whatever it cannot read in full, and
 * parseCssColour alone turns that into the caller's fallback.
 */
#include "lib/colour.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <cmath>

namespace tdx {

namespace {

std::optional<double> cssColourNumber(QString part, bool percent)
{
    if (percent) {
        // The sign is required, so a saturation of "14" without it rejects the whole colour.
        if (!part.endsWith(QLatin1Char('%'))) return std::nullopt;
        part.chop(1);
    }
    bool ok = false;
    const double v = part.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<QColor> cssHslColour(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^hsla?\\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // "220 14% 55%", "220, 14%, 55%", "220 14% 55% / 0.5", "220deg 14% 55%".
    static const QRegularExpression separators(QStringLiteral("[\\s,/]+"));
    // A run of separators counts as one, so "220, 14%" and "220 14%" split alike. The fourth part,
    // if present, is the alpha.
    const QStringList parts = m.captured(1).split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    QString hueText = parts[0];
    // Only "deg" is removed; a hue such as "0.5turn" fails the number check and ends in the
    // fallback.
    if (hueText.endsWith(QLatin1String("deg"))) hueText.chop(3);
    const auto hue = cssColourNumber(hueText, false);
    const auto sat = cssColourNumber(parts[1], true);
    const auto light = cssColourNumber(parts[2], true);
    if (!hue || !sat || !light) return std::nullopt;
    double alpha = 1;
    if (parts.size() == 4) {
        const bool percent = parts[3].endsWith(QLatin1Char('%'));
        const auto a = cssColourNumber(parts[3], percent);
        if (!a) return std::nullopt;
        // Both spellings of alpha end on the same scale: "50%" and "0.5" each give 0.5.
        alpha = percent ? *a / 100 : *a;
    }
    double h = std::fmod(*hue, 360.0);
    // fmod keeps the sign of its input, so a hue of -30 stays -30 and becomes 330 here, while 390
    // has already become 30.
    if (h < 0) h += 360;
    // fromHslF takes fractions from 0 to 1 and gives an invalid colour outside them, hence the
    // clamping: a saturation of 120% becomes 1.0.
    return QColor::fromHslF(float(h / 360.0), float(std::clamp(*sat, 0.0, 100.0) / 100.0),
                            float(std::clamp(*light, 0.0, 100.0) / 100.0), float(std::clamp(alpha, 0.0, 1.0)));
}

std::optional<QColor> cssHexColour(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^#([0-9a-f]{3}|[0-9a-f]{6})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QString digits = m.captured(1);
    // Each short digit is doubled, so "1af" becomes "11aaff" and both forms share the slicing
    // below.
    if (digits.size() == 3) digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    return QColor::fromRgb(digits.mid(0, 2).toInt(nullptr, 16), digits.mid(2, 2).toInt(nullptr, 16),
                           digits.mid(4, 2).toInt(nullptr, 16));
}

} // namespace

QColor parseCssColour(const QString &text, const QColor &fallback)
{
    // Lower-casing is needed because both patterns match lower-case letters only, so "#1AF" and
    // "HSL(...)" would otherwise fall back.
    const QString t = text.trimmed().toLower();
    if (t.isEmpty()) return fallback;
    if (auto c = cssHexColour(t)) return *c;
    if (auto c = cssHslColour(t)) return *c;
    return fallback;
}

} // namespace tdx
