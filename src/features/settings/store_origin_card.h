#pragma once
// "Tienda en línea": the public origin of the store pages, used by "Ver tienda" for stores
// without a domain of their own. https only.
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tdx {

struct AppContext;
class Button;
class Input;

class StoreOriginCard : public QWidget {
    Q_OBJECT
public:
    explicit StoreOriginCard(AppContext &ctx, QWidget *parent = nullptr);

    Input *field() const { return m_field; }
    Button *saveButton() const { return m_save; }
    QLabel *status() const { return m_status; }
    void save();

signals:
    void loaded();
    void settled();

private:
    static QCoro::Task<> load(QPointer<StoreOriginCard> self, AppContext *ctx);
    static QCoro::Task<> store(QPointer<StoreOriginCard> self, AppContext *ctx, QString origin);

    AppContext &m_ctx;
    Input *m_field;
    Button *m_save;
    QLabel *m_status;
};

} // namespace tdx
