#pragma once
// Previous/next pager under a paged list, with the visible range "51–61 de 61".
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace tdx {

// The paging members of a paged ERP answer.
struct PagerMeta {
    qint64 current_page = 1;
    qint64 per_page = 0;
    qint64 last_page = 1;
    qint64 total = 0;
};

// What the pager shows for a given state; the widget only paints this.
struct PagerView {
    bool visible = false;
    QString range;   // "51–61 de 61"
    QString pages;   // "3 / 3"
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool operator==(const PagerView &) const = default;
};

class Paginator : public QWidget {
    Q_OBJECT
public:
    explicit Paginator(QWidget *parent = nullptr);

    // Hidden with no metadata or an empty total.
    static PagerView describe(const std::optional<PagerMeta> &meta, qint64 page, bool loading);
    // 12345 → "12,345", as numbers are written in Guatemala.
    static QString groupDigits(qint64 value);

    void setMeta(const std::optional<PagerMeta> &meta);
    // Any record with the four paging members, such as the report envelope's meta.
    template <typename M>
    void setMetaFrom(const M &m)
    {
        setMeta(PagerMeta{qint64(m.current_page), qint64(m.per_page), qint64(m.last_page), qint64(m.total)});
    }
    std::optional<PagerMeta> meta() const { return m_meta; }
    // The page the owner is on (or loading); buttons and the "3 / 3" read it, the range reads
    // the metadata.
    void setPage(qint64 page);
    qint64 page() const { return m_page; }
    void setLoading(bool loading);

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QString rangeText() const;
    QString pagesText() const;

signals:
    // The page to load: the current page − 1 or + 1.
    void pageRequested(qint64 page);

protected:
    bool event(QEvent *event) override;

private:
    void refresh();

    std::optional<PagerMeta> m_meta;
    qint64 m_page = 1;
    bool m_loading = false;
    QLabel *m_range;
    QLabel *m_pages;
    QToolButton *m_previous;
    QToolButton *m_next;
};

} // namespace tdx
