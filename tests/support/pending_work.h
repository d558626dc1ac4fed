#pragma once
// Work a test's program leaves running when the test ends: print jobs on their way to the
// spooler (a sale's ticket, the drawer's pulse) and cached reads still fetching or waiting to
// retry. Both hold the context's services, so a fixture waits for them before the context goes.
#include "host/host_facilities.h"

#include <QCoroTask>

#include <memory>

namespace tdx {
struct Services;
}

namespace tdx::test {

// A printer that counts the jobs it is running for another printer (the desktop's, in tests).
class PendingPrinter : public Printer {
public:
    explicit PendingPrinter(std::unique_ptr<Printer> inner) : m_inner(std::move(inner)) {}
    int running() const { return *m_running; }

    QCoro::Task<> printText(QByteArray content, QString printer) override;
    QCoro::Task<> printTextInCodeTable(QByteArray content, QString printer, int codeTable) override;
    QCoro::Task<> sendRaw(QByteArray bytes, QString printer) override;
    QCoro::Task<QStringList> listPrinters() override;
    QCoro::Task<bool> printerAvailable() override;

private:
    // Shared with the jobs: a job may end after this printer is gone, as the spooler allows.
    struct Running {
        explicit Running(std::shared_ptr<int> n) : count(std::move(n)) { ++*count; }
        ~Running() { --*count; }
        std::shared_ptr<int> count;
    };
    std::unique_ptr<Printer> m_inner;
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
};

// The desktop's printer behind a PendingPrinter.
std::unique_ptr<Printer> pendingDesktopPrinter();

// Waits until the context's printer (when it is a PendingPrinter) runs no job and no cached read
// is fetching or waiting to retry; fails the test after `timeoutMs`.
void waitForPendingWork(const Services &services, int timeoutMs = 15000);

} // namespace tdx::test
