#pragma once
// In-window navigation: a current path and a history of paths.
#include <QObject>
#include <QString>
#include <QStringList>

namespace tdx {

class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(QString start = QStringLiteral("/"), QObject *parent = nullptr);

    QString path() const { return m_history.at(m_index); }
    void navigate(const QString &path);  // adds a history entry
    void replace(const QString &path);   // changes the current entry
    bool canGoBack() const { return m_index > 0; }
    void back();
    const QStringList &history() const { return m_history; }

    // Whether `path` lies at or under `base` ("/pos" owns "/pos" and "/pos/x", not "/posx").
    static bool isUnder(const QString &path, const QString &base);

signals:
    void pathChanged(const QString &path);

private:
    QStringList m_history;
    int m_index = 0;
};

} // namespace tdx
