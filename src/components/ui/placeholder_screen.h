#pragma once
// Stands in for a module's screen until the module is built.
#include <QWidget>

namespace tdx {

class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &title, QWidget *parent = nullptr);
};

} // namespace tdx
