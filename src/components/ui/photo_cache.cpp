/*
 * Fetches photos on demand, at most kParallel at a time, and keeps them scaled. photo() queues an
 * unknown address and pump() starts loads while there is room. Each load that ends frees its slot,
 * files the address as ready or failed, emits photoReady and pumps again.
 */
#include "components/ui/photo_cache.h"

#include "host/http_service.h"

#include <QImage>
#include <QPointer>

namespace tdx {

PhotoCache::PhotoCache(HttpService *http, QObject *parent) : QObject(parent), m_http(http) {}

PhotoCache::State PhotoCache::state(const QString &url) const
{
    if (m_ready.contains(url)) return State::Ready;
    if (m_failed.contains(url)) return State::Failed;
    if (m_loading.contains(url)) return State::Loading;
    return State::Missing;
}

QPixmap PhotoCache::photo(const QString &url)
{
    if (url.isEmpty()) return {};
    if (auto it = m_ready.constFind(url); it != m_ready.constEnd()) return *it;
    // m_loading holds queued addresses as well as running ones, so repeated paints ask for a photo
    // once.
    if (!m_failed.contains(url) && !m_loading.contains(url)) {
        m_loading.insert(url);
        m_queue.append(url);
        pump();
    }
    return {};
}

void PhotoCache::pump()
{
    while (m_running < kParallel && !m_queue.isEmpty()) {
        // Counted before the call, since load() does the matching decrement itself.
        ++m_running;
        load(m_queue.takeFirst());
    }
}

OwnedTask PhotoCache::load(QString url)
{
    HttpService *http = m_http;
    QImage image;
    try {
        HttpRequest req;
        req.url = QUrl(url);
        const HttpResponse res = co_await http->fetch(std::move(req));
        if (res.status >= 200 && res.status < 300) image.loadFromData(res.body);
    } catch (...) {
        // A photo from an origin we may not reach, or no network: the tile stays blank.
    }
    --m_running;
    m_loading.remove(url);
    // An error status, an undecodable body and an exception all end up here as a null image.
    if (image.isNull()) {
        m_failed.insert(url);
    } else {
        // The aspect ratio is kept, so a 400x200 photo becomes 160x80.
        m_ready.insert(url, QPixmap::fromImage(image.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // Emitted after the sets are updated, so a slot that calls photo() gets the picture at once.
    emit photoReady(url);
    pump();
}

} // namespace tdx
