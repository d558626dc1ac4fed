/*
 * Stores secrets as named entries of one service in the system credential store, each operation
 * being a QtKeychain job that the coroutine awaits. A job that finds the store unusable sets a
 * one-way flag, and later calls then go straight to an in-process table. Jobs already waiting at
 * that moment still finish on their own and may switch again harmlessly. A second vault keeps the
 * same interface on a plain table.
 */
#include "host/secret_vault.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcVault, "tdx.host.vault")

namespace tdx {

namespace {
// Used by write to tell a store that cannot serve from an entry that failed; a user declining
// access counts as the former.
bool isUnavailable(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError ||
           e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser;
}
} // namespace

KeychainVault::KeychainVault(QString service) : m_service(std::move(service)) {}

void KeychainVault::fallBack(const QString &why)
{
    // Several jobs can fail after the first switch, so only the first one logs.
    if (!m_memoryOnly)
        qCWarning(lcVault).noquote() << "credential store unavailable, secrets kept in memory for this run:" << why;
    m_memoryOnly = true;
}

QCoro::Task<std::optional<QString>> KeychainVault::read(QString key)
{
    if (m_memoryOnly) {
        auto it = m_memory.constFind(key);
        co_return it == m_memory.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    // Jobs live on the heap and delete themselves after `finished`: they still have work
    // queued on the event loop when that signal resumes us.
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::NoError) co_return job->textData();
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    fallBack(job->errorString());
    // The table holds only values written since the switch, so a secret that rests in the store
    // reads as absent here.
    auto it = m_memory.constFind(key);
    co_return it == m_memory.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> KeychainVault::write(QString key, QString value)
{
    if (!m_memoryOnly) {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::NoError) co_return;
        if (!isUnavailable(job->error())) throw std::runtime_error(job->errorString().toStdString());
        fallBack(job->errorString());
    }
    // Reached in memory mode or right after a fallback, so the value whose store write just failed
    // is kept.
    m_memory.insert(key, value);
}

QCoro::Task<> KeychainVault::remove(QString key)
{
    m_memory.remove(key);
    if (m_memoryOnly) co_return;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // An absent entry counts as removed, which makes repeated removal harmless.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) co_return;
    fallBack(job->errorString());
}

QCoro::Task<std::optional<QString>> MemoryVault::read(QString key)
{
    auto it = m_values.constFind(key);
    co_return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryVault::write(QString key, QString value)
{
    m_values.insert(key, value);
    // Makes the body a coroutine, which the returned Task requires.
    co_return;
}

QCoro::Task<> MemoryVault::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

} // namespace tdx
