#pragma once
// Time is a dependency: ages and expiries read a Clock so tests can move time by hand.
#include <QDateTime>
#include <cstdint>

namespace tdx {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // Milliseconds since the epoch.
    std::int64_t nowMs() const { return now().toMSecsSinceEpoch(); }
};

// A clock that stands still until told to move.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTime()) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    void set(QDateTime t) { m_now = std::move(t); }
    void advanceMs(std::int64_t ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace tdx
