#pragma once
// A NIT field for a numeric keypad: what is typed or pasted is cleaned to what a NIT can hold on
// every change, and the buttons "K" and "–" add the check letter and the hyphen such a keypad
// cannot type. Further actions (a search, a lookup) go at the end of the row.
#include <QWidget>

class QHBoxLayout;

namespace tdx {

class Button;
class Input;

class NitEntry : public QWidget {
    Q_OBJECT
public:
    explicit NitEntry(const QString &placeholder = {}, QWidget *parent = nullptr);

    // Puts `widget` at the end of the row, after "–".
    void addAction(QWidget *widget);
    QString text() const;
    void setText(const QString &text);
    void clear();

    Input *field() const { return m_field; }
    Button *kButton() const { return m_k; }
    Button *dashButton() const { return m_dash; }

signals:
    // The clean NIT changed (typed, pasted or by a button); never emitted for uncleaned text.
    void nitChanged(const QString &nit);
    void returnPressed();

private:
    void onTextChanged(const QString &text);
    void append(const QString &text);

    Input *m_field;
    Button *m_k;
    Button *m_dash;
    QHBoxLayout *m_row;
};

} // namespace tdx
