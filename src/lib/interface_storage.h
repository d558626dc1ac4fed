#pragma once
// Interface storage: JSON texts by key, private to the interface layer and separate from
// the settings file. Each key is one file, replaced atomically on every write.
#include <QString>
#include <optional>

namespace tdx {

class InterfaceStorage {
public:
    // Files live in `dir` (created on the first write).
    explicit InterfaceStorage(QString dir);

    std::optional<QString> getItem(const QString &key) const;
    // Throws std::runtime_error when the file cannot be written.
    void setItem(const QString &key, const QString &value);
    void removeItem(const QString &key);
    QString dir() const { return m_dir; }

private:
    QString pathFor(const QString &key) const;
    QString m_dir;
};

} // namespace tdx
