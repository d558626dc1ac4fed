#pragma once
// The private print queue scripts/test starts (scripts/cups-queue): a raw CUPS queue, made the
// default printer, whose device keeps every job as a file. Tests that print read the bytes there.
#include "support/temp_dir.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace tdx::test {

struct Queue {
    QString name;    // TDX_CUPS_QUEUE
    QString output;  // TDX_CUPS_OUTPUT: the folder where each job lands as a file of its own
};

// The queue scripts/test set up; nullopt when the binary runs by hand without one.
inline std::optional<Queue> queueFromEnvironment()
{
    if (qEnvironmentVariableIsEmpty("TDX_CUPS_QUEUE")) return std::nullopt;
    return Queue{qEnvironmentVariable("TDX_CUPS_QUEUE"), qEnvironmentVariable("TDX_CUPS_OUTPUT")};
}

#define REQUIRE_QUEUE(q)                                                                                         \
    const std::optional<::tdx::test::Queue> q = ::tdx::test::queueFromEnvironment();                                                       \
    if (!q) {                                                                                                    \
        /* scripts/test always provides one: missing there means its set-up broke, not "nothing to test" */      \
        if (!qEnvironmentVariableIsEmpty("TDX_TEST_HOME")) FAIL() << "scripts/test did not export TDX_CUPS_QUEUE"; \
        GTEST_SKIP() << "no print queue: run through scripts/test, or eval \"$(scripts/cups-queue start DIR)\" first"; \
    }

inline QByteArray framed(const QString &ticket)
{
    return QByteArray("\x1b\x40", 2) + ticket.toUtf8() + QByteArray(6, '\n') + QByteArray("\x1d\x56\x00", 3);
}

// The spooler prints after lp has returned, so wait for a job with exactly these bytes. Jobs are
// matched by content: other tests may print to the default printer at the same time.
inline void expectJob(const Queue &q, const QByteArray &expected)
{
    QByteArray last;
    const bool arrived = QTest::qWaitFor(
        [&] {
            for (const QString &name : QDir(q.output).entryList({"job-*.bin"}, QDir::Files, QDir::Name)) {
                last = readAll(QDir(q.output).filePath(name));
                if (last == expected) return true;
            }
            return false;
        },
        30000);
    EXPECT_TRUE(arrived) << "no such job in " << q.output.toStdString() << "\n expected: " << expected.toHex(' ').toStdString()
                         << "\n last job: " << last.toHex(' ').toStdString();
}

} // namespace tdx::test
