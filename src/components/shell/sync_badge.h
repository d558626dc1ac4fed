#pragma once
// Server state and queued work in one badge of the shell's top bar. Items the server refused are
// counted apart, in red: unlike the waiting ones they need someone to look at them.
#include "lib/connectivity.h"

#include <QWidget>

class QLabel;
class QTimer;

namespace tdx {

class SyncBadge : public QWidget {
    Q_OBJECT
public:
    explicit SyncBadge(QWidget *parent = nullptr);

    // `pending`: every queued item; `refused`: those of them the server refused. While the queue
    // cannot be read (`queueReadable` false) the counts held are guesses: the badge says so
    // instead of showing them.
    void setState(ServerStatus server, int pending, bool syncing, int refused = 0, bool queueReadable = true);
    // The text of the state, without the refused items' part.
    QString text() const;
    // "1 rechazado", "3 rechazados"; empty (and hidden) when none.
    QString refusedText() const;
    bool refusedShown() const;
    bool isPressable() const { return m_pressable; }

    // The badge's text for a state (shared with the diagnostics screen).
    static QString textFor(ServerStatus server, int pending, bool syncing);

signals:
    void pressed();

protected:
    void mousePressEvent(class QMouseEvent *e) override;

private:
    QLabel *m_icon;
    QLabel *m_text;
    QLabel *m_refused;
    QTimer *m_spin;
    bool m_pressable = false;
    int m_spinStep = 0;
};

} // namespace tdx
