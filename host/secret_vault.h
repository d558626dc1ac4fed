#pragma once
// Where secrets rest: the operating system's credential store.
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

namespace tdx {

class SecretVault {
public:
    virtual ~SecretVault() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Secrets in the OS credential store through QtKeychain (Keychain, Credential
// Manager, Secret Service). When no store answers, secrets stay in this process's
// memory only: losing the session at exit beats leaving a token on disk.
class KeychainVault : public SecretVault {
public:
    explicit KeychainVault(QString service);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    // True once the credential store failed to answer and memory took over.
    bool usingMemoryFallback() const { return m_memoryOnly; }

private:
    void fallBack(const QString &why);
    QString m_service;
    bool m_memoryOnly = false;
    QHash<QString, QString> m_memory;
};

// For tests that do not exercise the credential store.
class MemoryVault : public SecretVault {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QHash<QString, QString> m_values;
};

} // namespace tdx
