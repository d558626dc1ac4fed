#pragma once
// The frame of a catalogue form (a purchase, a stock adjustment or transfer): the way back and
// the form's title on top; below, the product picker's search on the left and, on the right, a
// side column (scrolling on its own) where the form puts its fields, the picked lines, the error
// line and its action.
class QVBoxLayout;
class QWidget;
class QString;

namespace tdx {

class Button;
class CatalogLinePicker;

struct CatalogFormFrame {
    QWidget *side;
    QVBoxLayout *sideLayout;
};

// Lays out `form` (which must have no layout yet); an empty `title` leaves the way back alone.
// `sideName` names the side column for the theme and the tests.
CatalogFormFrame buildCatalogForm(QWidget *form, Button *back, const QString &title, CatalogLinePicker *picker, const QString &sideName);

} // namespace tdx
