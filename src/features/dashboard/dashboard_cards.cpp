/*
 * Builds the dashboard's two kinds of card, one for a key figure with a coloured change badge and
 * one for products running out. A KpiCard keeps its widgets for life and switches between
 * placeholder and value by visibility, whereas a LowStockCard deletes its rows and builds new ones
 * at each change. There m_items holds the widgets now in the row layout and m_texts their wording,
 * which is empty while placeholders are up.
 */
#include "features/dashboard/dashboard_cards.h"

#include "components/ui/skeleton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {

// The theme picks the chip's colours by its "tone" property, and Qt does not re-evaluate a style
// sheet when a dynamic property changes, so the style is taken off and put on again.
void setTone(QLabel *chip, const char *tone)
{
    chip->setProperty("tone", QString::fromLatin1(tone));
    chip->style()->unpolish(chip);
    chip->style()->polish(chip);
}

QLabel *chip(const QString &text, const char *tone, QWidget *parent)
{
    auto *c = new QLabel(text, parent);
    c->setObjectName(QStringLiteral("Chip"));
    setTone(c, tone);
    return c;
}

// Whole quantities lose their decimals and others get two: 3.0 gives "3" and 2.5 gives "2.50".
QString formatQty(double v) { return v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 2); }

} // namespace

// The plus sign is added here while the minus comes from the number itself: 12.5 gives "↑ +12.5%"
// and -3 gives "↓ -3.0%".
QString changeText(double pct)
{
    return (pct >= 0 ? QStringLiteral("↑ +") : QStringLiteral("↓ ")) + QString::number(pct, 'f', 1) + QStringLiteral("%");
}

KpiCard::KpiCard(const QString &label, bool inverted, QWidget *parent) : QFrame(parent), m_inverted(inverted)
{
    setObjectName(QStringLiteral("Card"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 16);
    lay->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("Muted"));
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("Title"));
    m_placeholder = new Skeleton(120, 24, this);
    m_placeholder->hide();
    auto *changeRow = new QHBoxLayout();
    changeRow->setSpacing(8);
    m_badge = chip(QString(), "success", this);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("Muted"));
    changeRow->addWidget(m_badge);
    changeRow->addWidget(m_caption);
    changeRow->addStretch();
    m_badge->hide();
    m_caption->hide();
    lay->addWidget(m_label);
    lay->addWidget(m_value);
    lay->addWidget(m_placeholder);
    lay->addLayout(changeRow);
    lay->addStretch();
}

void KpiCard::setLoading(bool loading)
{
    m_placeholder->setVisible(loading);
    m_value->setVisible(!loading);
    if (loading) {
        m_badge->hide();
        m_caption->hide();
    }
}

void KpiCard::setValue(const QString &value, std::optional<double> change, const QString &caption)
{
    // Leaves the loading state first so that the value shows again; the badge and caption, which
    // loading hid, then depend on whether there is a change.
    setLoading(false);
    m_value->setText(value);
    m_badge->setVisible(change.has_value());
    m_caption->setVisible(change.has_value() && !caption.isEmpty());
    if (!change) return;
    const bool positive = *change >= 0;
    // On an inverted card the colours swap: a change of +5 gives positive true and good false, so
    // the badge turns "danger", and -5 turns it "success".
    const bool good = m_inverted ? !positive : positive;
    m_badge->setText(changeText(*change));
    setTone(m_badge, good ? "success" : "danger");
    m_caption->setText(caption);
}

// isVisible() is also false while a parent is hidden, so the text is empty during loading and
// whenever the card itself is not shown.
QString KpiCard::valueText() const { return m_value->isVisible() ? m_value->text() : QString(); }

QString KpiCard::label() const { return m_label->text(); }

LowStockCard::LowStockCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Card"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 16);
    lay->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Stock bajo"), this);
    title->setObjectName(QStringLiteral("CardTitle"));
    auto *subtitle = new QLabel(QStringLiteral("Productos con movimiento por reponer"), this);
    subtitle->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(title);
    lay->addWidget(subtitle);
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(8);
    lay->addLayout(m_rows);
    lay->addStretch();
}

void LowStockCard::setLoading(bool loading)
{
    // Ending the loading state is left to setRows() or setFailed(), which replace the placeholder
    // bars.
    if (!loading) return;
    // Deleting a widget also takes it out of m_rows and deletes its child labels, so nothing has
    // to be removed from the layout by hand.
    qDeleteAll(m_items);
    m_items.clear();
    m_texts.clear();
    for (int i = 0; i < 4; ++i) {
        auto *s = new Skeleton(0, 28, this);
        m_rows->addWidget(s);
        m_items << s;
    }
}

void LowStockCard::showOnly(const QString &text, const char *objectName)
{
    qDeleteAll(m_items);
    m_items.clear();
    m_texts.clear();
    auto *line = new QLabel(text, this);
    line->setObjectName(QString::fromLatin1(objectName));
    line->setWordWrap(true);
    m_rows->addWidget(line);
    m_items << line;
    m_texts << text;
}

void LowStockCard::setFailed()
{
    showOnly(QStringLiteral("No se pudo leer el stock. Se intentará de nuevo al actualizar."), "ErrorText");
}

void LowStockCard::setRows(const std::vector<ProductStockRow> &rows)
{
    qDeleteAll(m_items);
    m_items.clear();
    m_texts.clear();
    if (rows.empty()) {
        showOnly(QStringLiteral("Todo en orden. Sin faltantes de productos que se venden."), "Muted");
        return;
    }
    for (const ProductStockRow &r : rows) {
        auto *row = new QWidget(this);
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        auto *text = new QVBoxLayout();
        text->setSpacing(0);
        const QString name = r.product.value_or(QString());
        auto *nameLabel = new QLabel(name, row);
        nameLabel->setTextFormat(Qt::PlainText);
        auto *sku = new QLabel(r.sku.value_or(QString()), row);
        sku->setObjectName(QStringLiteral("Muted"));
        text->addWidget(nameLabel);
        text->addWidget(sku);
        rl->addLayout(text, 1);
        // Zero and negative stock both read "Agotado"; otherwise 2.5 with unit "kg" gives "2.50
        // kg", and trimming drops the space left by a missing unit.
        const bool out = r.stock <= 0;
        const QString badgeText =
            out ? QStringLiteral("Agotado") : QStringLiteral("%1 %2").arg(formatQty(r.stock), r.unit.value_or(QString())).trimmed();
        rl->addWidget(chip(badgeText, out ? "danger" : "warning", row), 0, Qt::AlignVCenter);
        m_rows->addWidget(row);
        m_items << row;
        // The three texts go in with one arg() call, which substitutes in a single pass, so a "%2"
        // inside a product name stays as it is.
        m_texts << QStringLiteral("%1 · %2 · %3").arg(name, r.sku.value_or(QString()), badgeText);
    }
}

} // namespace tdx
