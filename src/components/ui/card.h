#pragma once
// A framed panel. Its parts stack top to bottom: usually a CardHeader, then a CardBody.
#include <QFrame>

class QVBoxLayout;

namespace tdx {

class CardBody;
class CardHeader;

class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

    CardHeader *addHeader(const QString &title, const QString &subtitle = {});
    CardBody *addBody();
    // Any other part, full width.
    void addPart(QWidget *part, int stretch = 0);

private:
    QVBoxLayout *m_layout;
};

} // namespace tdx
