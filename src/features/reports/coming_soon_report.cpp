/*
 * Builds a fixed notice page from a catalogue entry: a heading with the entry's title and
 * description, and below it a card with an icon and two lines of text. Everything happens in the
 * constructor, with no data read and no later update.
 */
#include "features/reports/coming_soon_report.h"

#include "components/reports/report_header.h"
#include "components/ui/icon.h"
#include "features/reports/report_catalogue.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

// The entry is read only during construction and the class keeps no reference to it.
ComingSoonReport::ComingSoonReport(const ReportEntry &entry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComingSoonReport"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 24, 32, 28);
    lay->setSpacing(16);
    m_header = new ReportHeader(entry.title, entry.description, this);
    lay->addWidget(m_header);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("Card"));
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(24, 32, 24, 32);
    cl->setSpacing(8);
    auto *icon = new IconLabel(QStringLiteral("construction"), 32, card);
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Próximamente"), card);
    title->setObjectName(QStringLiteral("SectionTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral("Este reporte estará disponible en una próxima versión."), card);
    text->setObjectName(QStringLiteral("Muted"));
    text->setAlignment(Qt::AlignCenter);
    cl->addWidget(icon);
    cl->addWidget(title);
    cl->addWidget(text);
    lay->addWidget(card);
    // Takes up the spare height, so the card stays under the heading and does not stretch.
    lay->addStretch();
}

} // namespace tdx
