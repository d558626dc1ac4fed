/*
 * Draws the report index: a heading, then for each section the registry knows a label and a
 * three-column grid of tiles. A tile is a button that carries its report's path, and clicking it
 * makes the page emit reportChosen with that path. The page does not navigate itself; its owner
 * connects the signal. Tiles are built once in the constructor, so reports registered afterwards
 * do not appear on an existing page.
 */
#include "features/reports/report_catalogue_page.h"

#include "components/ui/icon.h"
#include "core/modules/module_registry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {
constexpr int kColumns = 3;
}

// The path is stored as the tile's own string, so path() does not depend on the entry once
// construction ends.
ReportTile::ReportTile(const ReportEntry &entry, QWidget *parent) : QPushButton(parent), m_path(entry.path())
{
    setObjectName(QStringLiteral("ReportTile"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(entry.title);
    setAccessibleDescription(entry.description);
    setToolTip(entry.description);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(16, 14, 16, 14);
    lay->setSpacing(14);
    auto *icon = new IconLabel(entry.icon, 22, this);
    icon->setObjectName(QStringLiteral("ReportTileIcon"));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    lay->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto *title = new QLabel(entry.title, this);
    title->setObjectName(QStringLiteral("ReportTileTitle"));
    title->setWordWrap(true);
    auto *description = new QLabel(entry.description, this);
    description->setObjectName(QStringLiteral("Muted"));
    description->setWordWrap(true);
    // The icon and both labels cover much of the button. Letting mouse events pass through them
    // keeps hover and clicks on the button itself.
    for (QLabel *l : {title, description}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(description);
    texts->addStretch();
    lay->addLayout(texts, 1);
}

// The button has no text or icon of its own to measure, so its size comes from the inner layout,
// but never below 240 by 76. A layout asking for 200 by 90 gives 240 by 90.
QSize ReportTile::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(240, 76)); }

ReportCataloguePage::ReportCataloguePage(const ModuleRegistry &registry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportCatalogue"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Reportes"), this);
    title->setObjectName(QStringLiteral("Title"));
    auto *subtitle = new QLabel(QStringLiteral("Informes de tu negocio. Cada uno con filtros de ubicación y rango de fechas."), this);
    subtitle->setObjectName(QStringLiteral("Muted"));
    subtitle->setWordWrap(true);
    lay->addWidget(title);
    lay->addWidget(subtitle);

    for (const QString &section : registry.reportSections()) {
        lay->addSpacing(12);
        auto *label = new QLabel(section, this);
        label->setObjectName(QStringLiteral("SectionTitle"));
        label->setProperty("reportSection", true);
        lay->addWidget(label);
        auto *grid = new QGridLayout();
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        int i = 0;
        for (const ReportEntry &entry : registry.reports()) {
            if (entry.section != section) continue;
            auto *tile = new ReportTile(entry, this);
            // The path is captured by value because the click comes long after the loop's entry
            // reference has gone out of scope.
            connect(tile, &QPushButton::clicked, this, [this, path = entry.path()] { emit reportChosen(path); });
            // Tiles fill the grid row by row: the fifth one has i = 4, which gives row 1, column
            // 1.
            grid->addWidget(tile, i / kColumns, i % kColumns);
            ++i;
        }
        // Equal stretch is set on all three columns, even unused ones, so a section with one or
        // two tiles keeps the same tile width as a full one.
        for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
        lay->addLayout(grid);
    }
    lay->addStretch();
}

QList<ReportTile *> ReportCataloguePage::tiles() const { return findChildren<ReportTile *>(); }

QStringList ReportCataloguePage::sectionTitles() const
{
    QStringList out;
    // The search also finds the heading and the labels inside tiles; the reportSection property
    // set in the constructor tells section labels apart.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->property("reportSection").toBool()) out << l->text();
    return out;
}

} // namespace tdx
