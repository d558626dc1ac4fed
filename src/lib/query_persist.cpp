#include "lib/query_persist.h"

#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "lib/session.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace tdx {

bool isVolatileQueryKey(const Json &key)
{
    static constexpr std::array<std::string_view, 4> kVolatile = {keys::name::txPayment, keys::name::ageing,
                                                                  keys::name::sells, keys::name::purchases};
    const Json &first = key.is_array() ? (key.empty() ? Json() : key.front()) : key;
    const std::string name = jsonText(first).toStdString();
    for (std::string_view v : kVolatile)
        if (name == v) return true;
    return false;
}

namespace {

// A strict one-pass JSON checker over the stored text (UTF-16, as the interface storage hands
// it over) that reports where values start and end without building them. Restoring uses it to cut the list into elements; whatever it
// accepts is valid JSON, so data kept as text can be written back as it stands.
class Scanner {
public:
    Scanner(const char16_t *p, std::size_t n) : m_p(p), m_end(p + n) {}
    const char16_t *pos() const { return m_p; }
    void ws()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }
    bool eat(char c)
    {
        ws();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool at(char c)
    {
        ws();
        return m_p < m_end && *m_p == c;
    }
    bool value(int depth = 0)
    {
        if (depth > 512) return false;  // a hostile file must not exhaust the stack
        ws();
        if (m_p >= m_end) return false;
        switch (*m_p) {
        case '"': return string();
        case '{':
            ++m_p;
            if (eat('}')) return true;
            do {
                if (!at('"') || !string() || !eat(':') || !value(depth + 1)) return false;
            } while (eat(','));
            return eat('}');
        case '[':
            ++m_p;
            if (eat(']')) return true;
            do {
                if (!value(depth + 1)) return false;
            } while (eat(','));
            return eat(']');
        case 't': return word(u"true");
        case 'f': return word(u"false");
        case 'n': return word(u"null");
        default: return number();
        }
    }
    // At the opening quote.
    bool string()
    {
        ++m_p;
        while (m_p < m_end) {
            const char16_t c = *m_p++;
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (m_p >= m_end) return false;
            switch (*m_p++) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
            case 'u':
                for (int i = 0; i < 4; ++i, ++m_p)
                    if (m_p >= m_end || !isHex(*m_p)) return false;
                break;
            default: return false;
            }
        }
        return false;
    }

private:
    static bool isHex(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    bool digits()
    {
        const char16_t *from = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        return m_p > from;
    }
    bool number()
    {
        if (m_p < m_end && *m_p == '-') ++m_p;
        if (m_p < m_end && *m_p == '0') ++m_p;
        else if (!digits()) return false;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (!digits()) return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (!digits()) return false;
        }
        return true;
    }
    bool word(std::u16string_view w)
    {
        if (std::size_t(m_end - m_p) < w.size() || std::u16string_view(m_p, w.size()) != w) return false;
        m_p += w.size();
        return true;
    }

    const char16_t *m_p;
    const char16_t *m_end;
};

struct Span {
    const char16_t *from = nullptr;
    const char16_t *to = nullptr;
    bool present() const { return from != nullptr; }
    QString text() const { return QString(reinterpret_cast<const QChar *>(from), qsizetype(to - from)); }
    Json json() const
    {
        const QByteArray utf8 = text().toUtf8();
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    }
};

// A stored `at` as milliseconds, or none when it is not a number a 64-bit time can hold
// (1e300 or 2^64 would not convert to one).
std::optional<std::int64_t> epochMs(const Json &at)
{
    if (at.is_number_integer() && !at.is_number_unsigned()) return at.get<std::int64_t>();
    if (at.is_number_unsigned()) {
        const auto u = at.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(u);
    }
    if (!at.is_number_float()) return std::nullopt;
    const double d = at.get<double>();
    // 2^63 itself is out of range; every double below it converts.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return std::int64_t(d);
}

} // namespace

int hydrateQueryCache(QueryClient &client, const InterfaceStorage &storage, const Clock &clock)
{
    int restored = 0;
    try {
        const std::optional<QString> text = storage.getItem(QUERY_CACHE_STORAGE_KEY);
        if (!text) return 0;
        const std::int64_t now = clock.nowMs();
        Scanner s(reinterpret_cast<const char16_t *>(text->utf16()), std::size_t(text->size()));
        // Elements are restored as they are read: at the first damage the restore ends and
        // what was restored stays.
        if (!s.eat('[') || s.eat(']')) return 0;
        do {
            if (!s.at('{')) {
                if (!s.value()) return restored;
                continue;  // not an entry
            }
            s.eat('{');
            Span key, data, at;
            if (!s.eat('}')) {
                do {
                    if (!s.at('"')) return restored;
                    const char16_t *nameFrom = s.pos();
                    if (!s.string()) return restored;
                    const std::u16string_view name(nameFrom + 1, std::size_t(s.pos() - nameFrom - 2));
                    if (!s.eat(':')) return restored;
                    s.ws();
                    Span value{s.pos(), nullptr};
                    if (!s.value(1)) return restored;
                    value.to = s.pos();
                    if (name == u"key") key = value;
                    else if (name == u"data") data = value;
                    else if (name == u"at") at = value;
                } while (s.eat(','));
                if (!s.eat('}')) return restored;
            }
            if (!key.present() || !data.present() || !at.present()) continue;
            const std::optional<std::int64_t> updatedAt = epochMs(at.json());
            // Compared without subtracting the stored value, which could overflow.
            if (!updatedAt || *updatedAt < now - kQueryCacheMaxAgeMs) continue;
            Json k = key.json();
            if (isVolatileQueryKey(k)) continue;  // never trusted from disk, whoever wrote it
            // A time ahead of the clock (the clock was set back, or the file was edited) would
            // keep the entry fresh for as long as that lasts: it is restored as old as the
            // cache allows, so the first screen that reads it fetches it again.
            const std::int64_t restoredAt = *updatedAt > now ? now - kQueryCacheMaxAgeMs : *updatedAt;
            client.setDataText(std::move(k), data.text(), restoredAt);
            ++restored;
        } while (s.eat(','));
    } catch (...) {
        // A damaged copy only costs the head start; what was restored stays.
    }
    return restored;
}

QString serializeQueryCache(const QueryClient &client, const Clock &clock)
{
    const std::int64_t now = clock.nowMs();
    std::vector<const QueryEntry *> kept;
    qsizetype size = 2;
    for (const QueryEntry *e : client.entries()) {
        if (e->status() != QueryStatus::Success || !e->hasData() || isVolatileQueryKey(e->key())) continue;
        kept.push_back(e);
        size += e->dataText().size() + 64;
    }
    // Each entry's text is kept from save to save; only changed entries are serialised.
    QString out;
    out.reserve(size);
    out += QLatin1Char('[');
    for (const QueryEntry *e : kept) {
        if (out.size() > 1) out += QLatin1Char(',');
        out += QLatin1String("{\"key\":");
        out += QString::fromStdString(e->key().dump(-1, ' ', false, Json::error_handler_t::replace));
        out += QLatin1String(",\"data\":");
        out += e->dataText();
        out += QLatin1String(",\"at\":");
        out += QString::number(e->updatedAt().value_or(now));
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
    return out;
}

bool saveQueryCache(const QueryClient &client, InterfaceStorage &storage, const Clock &clock)
{
    try {
        const QString value = serializeQueryCache(client, clock);
        // Characters as the storage counts them (UTF-16 units).
        if (value.size() >= kQueryCacheMaxChars) return false;  // the previous copy stays
        storage.setItem(QUERY_CACHE_STORAGE_KEY, value);
        return true;
    } catch (...) {
        // Storage full, a value that cannot be serialised: the cache still works in memory.
        return false;
    }
}

QueryPersister::QueryPersister(QueryClient *client, InterfaceStorage *storage, const Clock *clock, QObject *parent)
    : QObject(parent), m_client(client), m_storage(storage), m_clock(clock)
{
    // Bursts of changes (live stock, the sale screen) coalesce into one write.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kQueryCachePersistDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &QueryPersister::saveNow);
    connect(client, &QueryClient::cacheChanged, &m_timer, qOverload<>(&QTimer::start));
}

void QueryPersister::saveNow()
{
    m_timer.stop();
    saveQueryCache(*m_client, *m_storage, *m_clock);
}

std::unique_ptr<QueryPersister> persistQueryCache(QueryClient &client, InterfaceStorage &storage, const Clock &clock)
{
    return std::make_unique<QueryPersister>(&client, &storage, &clock);
}

void clearPersistedQueryCache(InterfaceStorage &storage)
{
    try {
        storage.removeItem(QUERY_CACHE_STORAGE_KEY);
    } catch (...) {
    }
}

QCoro::Task<> clearQueryCaches(QueryClient *client, InterfaceStorage *storage)
{
    try {
        client->clear();
    } catch (...) {
    }
    clearPersistedQueryCache(*storage);
    co_return;
}

void registerQueryCacheClearing(Session &session, QueryClient &client, InterfaceStorage &storage)
{
    session.addCacheClearer([c = &client, s = &storage] { return clearQueryCaches(c, s); });
}

} // namespace tdx
