#pragma once
// The screen of a catalogue report that is not built yet: its heading with the way back, and a
// note that it is coming.
#include <QWidget>

namespace tdx {

struct ReportEntry;
class ReportHeader;

class ComingSoonReport : public QWidget {
    Q_OBJECT
public:
    explicit ComingSoonReport(const ReportEntry &entry, QWidget *parent = nullptr);
    ReportHeader *header() const { return m_header; }

private:
    ReportHeader *m_header;
};

} // namespace tdx
