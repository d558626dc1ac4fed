#pragma once
// The error line of a form or dialog: plain text (messages come from the ERP), wrapped, hidden
// while there is nothing to say.
#include <QLabel>

namespace tdx {

class ErrorLine : public QLabel {
    Q_OBJECT
public:
    explicit ErrorLine(QWidget *parent = nullptr);

    // Shows `text`; an empty text hides the line.
    void setError(const QString &text);
};

} // namespace tdx
