/*
 * Counts the print jobs that a wrapped printer is still running and lets a test wait until they
 * and the cached reads are done. Each printer method holds a Running guard for the life of its
 * coroutine, so the count falls when the inner call returns or throws. waitForPendingWork turns
 * the event loop while it polls both counts, and on a timeout reports what is left.
 */
#include "support/pending_work.h"

#include "lib/query_client.h"
#include "lib/services.h"

#include <QTest>
#include <gtest/gtest.h>

namespace tdx::test {

QCoro::Task<> PendingPrinter::printText(QByteArray content, QString printer)
{
    // The guard lives in the coroutine frame with its own share of the counter, so ending the job
    // touches no member of this printer.
    Running running(m_running);
    co_await m_inner->printText(std::move(content), std::move(printer));
}

QCoro::Task<> PendingPrinter::printTextInCodeTable(QByteArray content, QString printer, int codeTable)
{
    Running running(m_running);
    co_await m_inner->printTextInCodeTable(std::move(content), std::move(printer), codeTable);
}

QCoro::Task<> PendingPrinter::sendRaw(QByteArray bytes, QString printer)
{
    Running running(m_running);
    co_await m_inner->sendRaw(std::move(bytes), std::move(printer));
}

QCoro::Task<QStringList> PendingPrinter::listPrinters()
{
    Running running(m_running);
    co_return co_await m_inner->listPrinters();
}

QCoro::Task<bool> PendingPrinter::printerAvailable()
{
    Running running(m_running);
    co_return co_await m_inner->printerAvailable();
}

std::unique_ptr<Printer> pendingDesktopPrinter()
{
    HostFacilities desktop;
    completeWithDesktop(desktop);
    return std::make_unique<PendingPrinter>(std::move(desktop.printer));
}

namespace {

int pendingPrintJobs(const Services &services)
{
    // A null printer, or one of another type, makes the cast null and counts as no jobs.
    const auto *printer = dynamic_cast<const PendingPrinter *>(services.host.printer.get());
    return printer ? printer->running() : 0;
}

int pendingReads(const Services &services)
{
    if (!services.queryClient) return 0;
    int n = 0;
    for (const QueryEntry *e : services.queryClient->entries())
        if (e->isFetching()) ++n;
    return n;
}

} // namespace

void waitForPendingWork(const Services &services, int timeoutMs)
{
    const bool idle = QTest::qWaitFor([&] { return pendingPrintJobs(services) == 0 && pendingReads(services) == 0; }, timeoutMs);
    if (!idle)
        ADD_FAILURE() << "still running when the test ended: " << pendingPrintJobs(services) << " print job(s), "
                      << pendingReads(services) << " read(s)";
}

} // namespace tdx::test
