/*
 * Exercises the logger's ring of recent entries and the three ways out of it: the console,
 * subscribed listeners and the entriesChanged signal. Each call stamps an entry with an id and the
 * clock's time, strips secret members from its data, and then passes it on. The fixture drives
 * time through a manual clock, while ConsoleCapture replaces Qt's message handler so that console
 * lines can be checked and stay out of the test output.
 */
#include "lib/logger.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tdx {
namespace {

// Captures what the logger mirrors to the console while alive.
class ConsoleCapture {
public:
    struct Line {
        QtMsgType type;
        QString text;
    };
    ConsoleCapture()
    {
        // Set before the handler is installed, since the handler writes through this pointer from
        // its first message.
        s_lines = &m_lines;
        // Qt takes a plain function pointer here, so the lambda can't capture anything and has to
        // reach the lines through the static member.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            s_lines->push_back({type, text});
        });
    }
    ~ConsoleCapture()
    {
        // The old handler goes back first; clearing the pointer before that would leave an
        // installed handler writing through null.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const std::vector<Line> &lines() const { return m_lines; }

private:
    // Shared by all instances, so only one capture may be alive at a time.
    static inline std::vector<Line> *s_lines = nullptr;
    std::vector<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
};

class LoggerTest : public ::testing::Test {
protected:
    // Declared before the logger, which is built from it: members are constructed in order of
    // declaration and destroyed in reverse.
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)};
    Logger logger{clock};
};

TEST_F(LoggerTest, RingKeepsTheLatest300AndIdsNeverRestart)
{
    ConsoleCapture quiet;
    // One more than the ring holds, so exactly the entry with id 1 falls out and the oldest left
    // is id 2.
    for (int i = 1; i <= 301; ++i) logger.info(QStringLiteral("sync"), QStringLiteral("evento %1").arg(i));

    auto entries = logger.entries();
    ASSERT_EQ(entries.size(), Logger::MAX);
    EXPECT_EQ(entries.front().id, 2);
    EXPECT_EQ(entries.front().message, QStringLiteral("evento 2"));
    EXPECT_EQ(entries.back().id, 301);
    for (qsizetype i = 1; i < entries.size(); ++i) ASSERT_EQ(entries[i].id, entries[i - 1].id + 1);

    logger.clear();
    EXPECT_TRUE(logger.entries().isEmpty());
    logger.warn(QStringLiteral("print"), QStringLiteral("después"));
    entries = logger.entries();
    ASSERT_EQ(entries.size(), 1);
    // Clearing empties the ring but not the counter: 301 ids were given out before, so the next
    // one is 302.
    EXPECT_EQ(entries.front().id, 302);
}

TEST_F(LoggerTest, EntriesCarryLevelScopeTimeAndDataAndAreMirroredToTheConsole)
{
    ConsoleCapture console;
    logger.debug(QStringLiteral("connectivity"), QStringLiteral("probando"));
    // Moves time between the first two entries, so their stamps must differ by exactly 1500 ms.
    clock.advanceMs(1500);
    logger.info(QStringLiteral("sync"), QStringLiteral("Enviado sell #4"), Json{{"id", 4}});
    logger.warn(QStringLiteral("connectivity"), QStringLiteral("Servidor no responde → offline"));
    logger.error(QStringLiteral("print"), QStringLiteral("No se pudo imprimir: sin papel"));

    const auto entries = logger.entries();
    ASSERT_EQ(entries.size(), 4);
    const std::vector<LogLevel> levels = {LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error};
    const std::vector<QtMsgType> consoleTypes = {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entries[i].level, levels[i]) << i;
    EXPECT_EQ(logLevelName(LogLevel::Warn), QStringLiteral("warn"));
    EXPECT_EQ(entries[0].ts, 1'700'000'000'000);
    EXPECT_EQ(entries[1].ts, 1'700'000'001'500);
    EXPECT_FALSE(entries[0].data.has_value());
    // Stops the test here if the data is absent, because the next line dereferences the optional.
    ASSERT_TRUE(entries[1].data.has_value());
    EXPECT_EQ(*entries[1].data, (Json{{"id", 4}}));

    ASSERT_EQ(console.lines().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(console.lines()[i].type, consoleTypes[i]) << i;
    EXPECT_EQ(console.lines()[0].text, QStringLiteral("[connectivity] probando"));
    // Data follows the message as compact JSON; an entry without data ends at its message, as the
    // line before shows.
    EXPECT_EQ(console.lines()[1].text, QStringLiteral(R"([sync] Enviado sell #4 {"id":4})"));
    EXPECT_EQ(console.lines()[2].text, QStringLiteral("[connectivity] Servidor no responde → offline"));
}

TEST_F(LoggerTest, SecretsNeverReachTheEntriesOrTheConsole)
{
    ConsoleCapture console;
    // Members are dropped by name, whatever their letter case, at any depth and inside lists too.
    // Names are not matched by mere substring: token_count stays although it contains "token". The
    // bare text "token" in the list stays as well, because it is a value and not a member name.
    const Json payload = {
        {"token", "tok-123"},
        {"tenant", "t1"},
        {"user", {{"name", "Ana"}, {"Password", "pw-1"}, {"access_token", "tok-456"}}},
        {"requests", Json::array({{{"Authorization", "Bearer tok-789"}, {"path", "/api"}}, "token"})},
        {"new-password", "pw-2"},
        {"client_secret", "s"},
        {"token_count", 3},
        {"idempotency_key", "k-1"},
    };
    logger.error(QStringLiteral("login"), QStringLiteral("x"), payload);

    const Json expected = {
        {"tenant", "t1"},
        {"user", {{"name", "Ana"}}},
        {"requests", Json::array({{{"path", "/api"}}, "token"})},
        {"token_count", 3},
        {"idempotency_key", "k-1"},
    };
    ASSERT_TRUE(logger.entries().front().data.has_value());
    EXPECT_EQ(*logger.entries().front().data, expected);
    ASSERT_EQ(console.lines().size(), 1u);
    // The hyphen matters: "tok-" finds all three planted tokens but not the member token_count,
    // which is allowed on the console.
    for (const char *secret : {"tok-", "pw-", "Bearer"})
        EXPECT_FALSE(console.lines()[0].text.contains(QLatin1String(secret))) << secret;
}

TEST_F(LoggerTest, ListenersGetCopiesOfTheRingUntilTheyUnsubscribe)
{
    ConsoleCapture quiet;
    std::vector<QList<LogEntry>> seen;
    QSignalSpy spy(&logger, &Logger::entriesChanged);
    auto unsubscribe = logger.subscribe([&seen](const QList<LogEntry> &entries) { seen.push_back(entries); });

    logger.info(QStringLiteral("sync"), QStringLiteral("uno"));
    logger.info(QStringLiteral("sync"), QStringLiteral("dos"));
    // Two calls for two entries: subscribing by itself does not call the listener with the current
    // ring.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].size(), 1);
    ASSERT_EQ(seen[1].size(), 2);
    EXPECT_EQ(seen[1].back().message, QStringLiteral("dos"));

    // A copy kept by a listener does not follow later changes.
    seen[1].front().message = QStringLiteral("cambiado");
    EXPECT_EQ(logger.entries().front().message, QStringLiteral("uno"));

    logger.clear();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[2].isEmpty());
    // The copy handed over earlier still has both entries after the ring was emptied.
    EXPECT_EQ(seen[1].size(), 2);

    unsubscribe();
    unsubscribe(); // harmless twice
    logger.info(QStringLiteral("sync"), QStringLiteral("tres"));
    EXPECT_EQ(seen.size(), 3u);
    // The signal does not depend on the subscription: it fired for "uno", "dos", the clear and
    // "tres", while the listener saw only the first three.
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.last().at(0).value<QList<LogEntry>>().size(), 1);
}

TEST_F(LoggerTest, ListenersMayUnsubscribeWhileBeingCalledAndFailuresStayInside)
{
    ConsoleCapture quiet;
    int firstCalls = 0;
    int secondCalls = 0;
    // Declared ahead because the first listener captures it by reference; it is assigned before
    // anything is logged, so the call inside the listener finds a valid function.
    Logger::Unsubscribe second;
    auto first = logger.subscribe([&](const QList<LogEntry> &) {
        ++firstCalls;
        second(); // removes the next listener before it is reached
    });
    second = logger.subscribe([&](const QList<LogEntry> &) { ++secondCalls; });
    // A listener's exception must not reach the code that logs, and the entry has to be in the
    // ring all the same.
    auto throwing = logger.subscribe([](const QList<LogEntry> &) { throw std::runtime_error("visor roto"); });

    EXPECT_NO_THROW(logger.info(QStringLiteral("sync"), QStringLiteral("uno")));
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(logger.entries().size(), 1);
}

TEST(Logger, UnsubscribeAfterTheLoggerIsGoneIsHarmless)
{
    Logger::Unsubscribe unsubscribe;
    {
        Logger logger;
        // The returned function outlives its logger here, so it has to cope with the logger being
        // gone when it is called.
        unsubscribe = logger.subscribe([](const QList<LogEntry> &) {});
    }
    EXPECT_NO_THROW(unsubscribe());
}

} // namespace
} // namespace tdx
