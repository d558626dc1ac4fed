#pragma once
// "Reportes": each section's label over a grid of tiles, one per report, each with its icon,
// title and description; a tile asks for its report's route.
#include <QPushButton>
#include <QWidget>

namespace tdx {

class ModuleRegistry;
struct ReportEntry;

class ReportTile : public QPushButton {
    Q_OBJECT
public:
    ReportTile(const ReportEntry &entry, QWidget *parent = nullptr);
    QString path() const { return m_path; }
    QSize sizeHint() const override;

private:
    QString m_path;
};

class ReportCataloguePage : public QWidget {
    Q_OBJECT
public:
    // The reports the modules registered.
    explicit ReportCataloguePage(const ModuleRegistry &registry, QWidget *parent = nullptr);
    QList<ReportTile *> tiles() const;
    // Section labels in order.
    QStringList sectionTitles() const;

signals:
    void reportChosen(const QString &path);
};

} // namespace tdx
