/*
 * Shows one user in a modal form and sends the edits to the ERP. The constructor copies the user,
 * fills the fields from it and prepares one Mutation; save() turns the form into a UserUpdate and
 * passes it through that mutation as JSON. On success the dialog closes and emits saved(). On
 * failure it stays open with the error text under the fields, so what was typed is kept and can be
 * sent again.
 */
#include "features/users/user_edit_dialog.h"

#include "components/ui/button.h"
#include "components/ui/input.h"
#include "lib/api.h"
#include "lib/error_text.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

// The parameters are copied into the coroutine's frame, so a running request reads nothing from
// the dialog; `api` must stay alive until it ends. An update that returns no user becomes JSON
// null.
QCoro::Task<Json> putUser(ErpClient *api, std::int64_t id, UserUpdate changes)
{
    const std::optional<ErpUser> updated = co_await updateUser(*api, id, std::move(changes));
    co_return updated ? Json(*updated) : Json(nullptr);
}

// "  Ana " gives "Ana"; a text of blanks only gives none, not an empty string.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

} // namespace

UserEditDialog::UserEditDialog(QWidget *anchor, ErpClient *api, QueryClient *queries, ErpUser user)
    : Modal(anchor, QStringLiteral("Editar usuario")), m_user(std::move(user))
{
    setObjectName(QStringLiteral("UserEditDialog"));
    auto *form = new QWidget();
    auto *lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    auto field = [form, lay](const QString &label, Input *input) {
        auto *l = new QLabel(label, form);
        l->setObjectName(QStringLiteral("FieldLabel"));
        l->setBuddy(input);
        lay->addWidget(l);
        lay->addWidget(input);
        return input;
    };
    m_firstName = field(QStringLiteral("Nombre"), new Input(form));
    m_lastName = field(QStringLiteral("Apellido"), new Input(form));
    m_email = field(QStringLiteral("Correo"), new Input(form));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_active = new QCheckBox(QStringLiteral("Usuario activo"), form);
    lay->addSpacing(4);
    lay->addWidget(m_active);
    m_error = new ErrorLine(form);
    lay->addWidget(m_error);
    setContent(form);

    m_firstName->setText(m_user.first_name.value_or(QString()));
    // `surname` is used only when `last_name` is absent; an empty `last_name` still wins.
    // Whichever was shown, changes() sends the text as `last_name`.
    m_lastName->setText(m_user.last_name ? *m_user.last_name : m_user.surname.value_or(QString()));
    m_email->setText(m_user.email.value_or(QString()));
    m_active->setChecked(m_user.is_active);

    m_cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_save = new Button(QStringLiteral("Guardar"), Button::Variant::Primary);
    addFooterWidget(m_cancel);
    addFooterWidget(m_save);

    const std::int64_t id = m_user.id;
    // Captures `api` and the id by value rather than `this`, so the request does not depend on the
    // form. The input arrives as the JSON that save() built and is read back into a UserUpdate.
    m_mutation = new Mutation([api, id](Json input) { return putUser(api, id, input.get<UserUpdate>()); }, this);
    if (queries) m_mutation->setInvalidates(queries, {keys::usersAll()});
    connect(m_mutation, &Mutation::pendingChanged, m_save, &Button::setLoading);

    connect(this, &Modal::closeRequested, this, [this] { setOpen(false); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { setOpen(false); });
    connect(m_save, &QPushButton::clicked, this, &UserEditDialog::save);
}

UserUpdate UserEditDialog::changes() const
{
    // Empty fields are left out, so saving never clears what the ERP holds.
    UserUpdate u;
    u.first_name = trimmedOrNone(m_firstName->text());
    u.last_name = trimmedOrNone(m_lastName->text());
    u.email = trimmedOrNone(m_email->text());
    u.is_active = m_active->isChecked();
    return u;
}

void UserEditDialog::save()
{
    // Without this, a second call during a running request would send the update twice.
    if (m_mutation->isPending()) return;
    m_error->setError({});
    m_mutation->mutate(
        Json(changes()),
        [this](const Json &) {
            // Closed first, so listeners of saved() find the dialog already shut.
            setOpen(false);
            emit saved();
        },
        [this](std::exception_ptr error) { m_error->setError(saveErrorText(error)); });
}

QString UserEditDialog::saveErrorText(std::exception_ptr error)
{
    return writeFailureText(error, QStringLiteral("No se pudo actualizar."));
}

} // namespace tdx
