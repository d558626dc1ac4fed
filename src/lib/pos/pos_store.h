#pragma once
// The open cash register, remembered on this machine rather than asked from the server, so the
// point of sale comes back after a restart and keeps selling while the server is unreachable.
#include "host/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace tdx {

class SecureStore;

struct OpenRegister {
    std::optional<std::int64_t> id;  // the ERP's register id; none when the opening answer had none
    std::int64_t locationId = 0;     // every sale of the register is made here
    QString locationName;
    std::int64_t openedAt = 0;  // ms since the epoch
    double initialAmount = 0;   // opening cash float
    bool operator==(const OpenRegister &) const = default;
};

void to_json(Json &j, const OpenRegister &r);
// Throws on a value that is not a register (no numeric locationId).
void from_json(const Json &j, OpenRegister &r);

// The settings key the open register is kept under.
inline const QString kOpenRegisterKey = QStringLiteral("pos_open_register");

// The register store. Every write reaches the settings store before the state changes, so a
// crash never leaves the screen believing in a register the next start will not find.
class PosState : public QObject {
    Q_OBJECT
public:
    explicit PosState(SecureStore *store, QObject *parent = nullptr);

    const std::optional<OpenRegister> &openRegister() const { return m_register; }
    bool hydrated() const { return m_hydrated; }

    // Reads the remembered register (an unreadable value counts as none).
    QCoro::Task<> hydrate();
    QCoro::Task<> open(OpenRegister reg);
    // Local only: never calls the ERP.
    QCoro::Task<> close();

signals:
    void changed();

private:
    SecureStore *m_store;
    std::optional<OpenRegister> m_register;
    bool m_hydrated = false;
};

} // namespace tdx
