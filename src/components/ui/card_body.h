#pragma once
// The padded content area of a Card; its layout is a vertical box.
#include <QWidget>

class QVBoxLayout;

namespace tdx {

class CardBody : public QWidget {
    Q_OBJECT
public:
    explicit CardBody(QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_layout; }
    void addWidget(QWidget *widget, int stretch = 0);
    // Without padding, for tables that run to the card's edges.
    void setFlush(bool flush);

private:
    QVBoxLayout *m_layout;
};

} // namespace tdx
