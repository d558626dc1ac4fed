/*
 * Builds a vertical layout already installed on the screen widget, which owns it, so callers just
 * add parts.
 */
#include "components/page/page_layout.h"

#include <QVBoxLayout>

namespace tdx {

QVBoxLayout *screenColumn(QWidget *screen, int spacing)
{
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(kScreenMarginX, kScreenMarginY, kScreenMarginX, kScreenMarginY);
    column->setSpacing(spacing);
    return column;
}

} // namespace tdx
