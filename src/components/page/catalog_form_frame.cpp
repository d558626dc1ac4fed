/*
 * Builds the widget tree of a two-column form and hands back the side column, for the caller to
 * fill through its layout. The button, the search panel and the scroll area end up as children of
 * the form, so the returned pointers are valid only while it lives.
 */
#include "components/page/catalog_form_frame.h"

#include "components/records/catalog_line_picker.h"
#include "components/ui/button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tdx {

CatalogFormFrame buildCatalogForm(QWidget *form, Button *back, const QString &title, CatalogLinePicker *picker, const QString &sideName)
{
    auto *lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);
    auto *top = new QHBoxLayout();
    top->addWidget(back);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, form);
        heading->setObjectName(QStringLiteral("Title"));
        top->addSpacing(8);
        top->addWidget(heading);
    }
    top->addStretch();
    lay->addLayout(top);

    auto *columns = new QHBoxLayout();
    columns->setSpacing(20);
    // The stretches 3 and 2 share the width: 1000 px less the 20 px gap gives about 588 and 392,
    // if the minimum sizes allow.
    columns->addWidget(picker->searchPanel(), 3);
    // The side column is the one part of a screen that scrolls by itself: it sits beside the
    // product search, which keeps its height.
    auto *scroll = new QScrollArea(form);
    // The side widget follows the viewport's width, so its content has to fit with no horizontal
    // bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *side = new QWidget(scroll);
    side->setObjectName(sideName);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 8, 0);
    sideLayout->setSpacing(8);
    // The layout is already in place here, as QScrollArea expects of the widget it is given.
    scroll->setWidget(side);
    columns->addWidget(scroll, 2);
    lay->addLayout(columns, 1);
    return {side, sideLayout};
}

} // namespace tdx
