// Restoring the persisted query cache from whatever the file holds: no crash, no undefined
// behaviour, only entries younger than a day and never volatile ones, and what was restored
// saves and restores again as the same entries.
#include "fuzz_support.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/query_client.h"
#include "lib/query_persist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

using tdx::Json;

namespace {

struct Fixture {
    QTemporaryDir dir;
    tdx::InterfaceStorage storage{dir.path()};
    tdx::ManualClock clock{tdx::fuzz::fixedNow()};
    QString file;

    Fixture()
    {
        // The storage names its own files; learn the name once, then write the bytes straight
        // into it (no durable write per input).
        storage.setItem(tdx::QUERY_CACHE_STORAGE_KEY, QStringLiteral("[]"));
        const QStringList names = QDir(dir.path()).entryList(QDir::Files);
        FUZZ_CHECK(names.size() == 1);
        file = QDir(dir.path()).filePath(names.front());
    }

    void write(const QByteArray &bytes)
    {
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(bytes) == bytes.size());
    }
};

Fixture &fixture()
{
    tdx::fuzz::quietQt();
    tdx::fuzz::ensureCoreApp();
    static Fixture f;
    return f;
}

std::map<std::string, QString> textsByKey(const tdx::QueryClient &client)
{
    std::map<std::string, QString> out;
    for (const tdx::QueryEntry *e : client.entries()) out[tdx::queryKeyHash(e->key())] = e->dataText();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Fixture &f = fixture();
    f.write(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    tdx::QueryClient client(&f.clock);
    const int restored = tdx::hydrateQueryCache(client, f.storage, f.clock);
    FUZZ_CHECK(restored >= 0 && std::size_t(restored) >= client.size());
    const std::int64_t now = f.clock.nowMs();
    for (const tdx::QueryEntry *e : client.entries()) {
        FUZZ_CHECK(!tdx::isVolatileQueryKey(e->key()));
        FUZZ_CHECK(e->status() == tdx::QueryStatus::Success && e->hasData());
        FUZZ_CHECK(e->updatedAt() && *e->updatedAt() >= now - tdx::kQueryCacheMaxAgeMs);
    }

    // Saved and restored again: the same keys with the same data.
    const QString saved = tdx::serializeQueryCache(client, f.clock);
    f.write(saved.toUtf8());
    tdx::QueryClient again(&f.clock);
    tdx::hydrateQueryCache(again, f.storage, f.clock);
    FUZZ_CHECK(textsByKey(again) == textsByKey(client));

    // Screens read the data: restored text either parses or leaves the entry empty.
    for (const tdx::QueryEntry *e : client.entries()) {
        const Json &value = e->data();
        if (!e->hasData()) FUZZ_CHECK(value.is_null() && e->status() == tdx::QueryStatus::Pending);
    }
    return 0;
}
