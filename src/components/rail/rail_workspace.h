#pragma once
// A workspace of sub-pages under one module path: a left rail of links and the page of the
// current child route ("/ecommerce/pedidos"). The base path and any unknown child show the
// default child and replace the address with its path (no history entry). Pages are made when
// first shown and kept.
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tdx {

class Router;

struct RailPage {
    QString segment;  // "pedidos"
    QString label;    // "Pedidos"
    QString icon;     // a Material icon name
    std::function<QWidget *(QWidget *parent)> make;
};

class RailWorkspace : public QWidget {
    Q_OBJECT
public:
    RailWorkspace(Router *router, QString basePath, const QString &title, std::vector<RailPage> pages,
                  QString defaultSegment, QWidget *parent = nullptr);

    // The first segment of `path` under `base` ("" for the base itself or a path outside it).
    static QString childSegment(const QString &path, const QString &base);

    QString currentSegment() const { return m_current; }
    // The page of a segment once made; null before.
    QWidget *page(const QString &segment) const;
    QWidget *currentPage() const;
    QPushButton *link(const QString &segment) const;

signals:
    void pageShown(const QString &segment);

private:
    void follow(const QString &path);
    int indexOf(const QString &segment) const;

    Router *m_router;
    QString m_base;
    std::vector<RailPage> m_pages;
    std::vector<QWidget *> m_made;
    std::vector<QPushButton *> m_links;
    QString m_default;
    QString m_current;
    QStackedWidget *m_stack;
};

} // namespace tdx
