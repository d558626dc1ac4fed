#pragma once
// Helpers shared by the fuzz targets. A target reports a broken property with FUZZ_CHECK, which
// aborts: libFuzzer then keeps the input as a crash, and the corpus replay fails its test.
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                    \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

namespace tdx::fuzz {

// Silences qDebug/qWarning: the logger mirrors every event to the console, which would
// swamp the fuzzer's own output and slow it down.
inline void quietQt()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// One application object for the targets that need an event dispatcher (timers, deferred deletes).
inline void ensureCoreApp()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "tdx-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The moment the targets' clocks stand at (2026-12-15 12:00 UTC); the query cache seeds are
// dated against it.
inline QDateTime fixedNow() { return QDateTime::fromMSecsSinceEpoch(1'797'336'000'000, Qt::UTC); }

inline bool isValidUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

// Cuts an input into fields: texts end at a NUL byte (or the input's end), numbers take the next
// eight bytes as a double, so NaN, infinities and huge values come up as often as plain ones.
class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : m_p(reinterpret_cast<const char *>(data)), m_end(m_p + size) {}
    bool empty() const { return m_p >= m_end; }
    std::string_view bytes()
    {
        const char *from = m_p;
        while (m_p < m_end && *m_p != '\0') ++m_p;
        std::string_view out(from, std::size_t(m_p - from));
        if (m_p < m_end) ++m_p;
        return out;
    }
    QString text()
    {
        const std::string_view b = bytes();
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }
    double number()
    {
        double d = 0;
        if (m_end - m_p >= qsizetype(sizeof d)) {
            std::memcpy(&d, m_p, sizeof d);
            m_p += sizeof d;
        } else {
            m_p = m_end;
        }
        return d;
    }
    std::uint8_t byte() { return m_p < m_end ? std::uint8_t(*m_p++) : 0; }

private:
    const char *m_p;
    const char *m_end;
};

} // namespace tdx::fuzz
