#pragma once
#include <QString>
#include <stdexcept>

namespace tdx {

// A failed host call: a service or command answered with an error text.
class HostError : public std::runtime_error {
public:
    enum class Kind { Failed, Refused, Network, Aborted };
    explicit HostError(const QString &text, Kind kind = Kind::Failed)
        : std::runtime_error(text.toStdString()), m_text(text), m_kind(kind) {}
    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }

private:
    QString m_text;
    Kind m_kind;
};

} // namespace tdx
