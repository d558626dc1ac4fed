#include "host/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>

namespace tdx {

MainWindow::MainWindow(QWidget *content, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Tiendix"));
    setMinimumSize(kMinWidth, kMinHeight);
    if (const QScreen *s = QGuiApplication::primaryScreen()) resize(initialSize(s->availableGeometry().size()));
    else resize(kInitialWidth, kInitialHeight);
#ifdef Q_OS_MACOS
    // Title bar drawn over the content; the interface keeps 80 px free for the window buttons.
    setUnifiedTitleAndToolBarOnMac(true);
#endif
    setCentralWidget(content);
    installMenus();
    centre();
}

QSize MainWindow::initialSize(const QSize &available)
{
    // Room for the frame the window manager adds: the title bar and the borders.
    constexpr int kFrameWidth = 16, kFrameHeight = 40;
    if (!available.isValid() || available.isEmpty()) return {kInitialWidth, kInitialHeight};
    return {std::clamp(available.width() - kFrameWidth, kMinWidth, kInitialWidth),
            std::clamp(available.height() - kFrameHeight, kMinHeight, kInitialHeight)};
}

void MainWindow::centre()
{
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        QPoint at = area.center() - QPoint(width() / 2, height() / 2);
        // Never above or left of the free area: the title bar stays within reach.
        at.setX(std::max(at.x(), area.left()));
        at.setY(std::max(at.y(), area.top()));
        move(at);
    }
}

namespace {
// Sends an edit command to whichever text field has the focus.
void toFocused(const char *slot)
{
    QWidget *w = QApplication::focusWidget();
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
        QMetaObject::invokeMethod(w, slot);
}
} // namespace

void MainWindow::installMenus()
{
    struct Item { const char *text; QKeySequence::StandardKey key; const char *slot; };
    static const Item items[] = {
        {"Deshacer", QKeySequence::Undo, "undo"},  {"Rehacer", QKeySequence::Redo, "redo"},
        {nullptr, QKeySequence::UnknownKey, nullptr},
        {"Cortar", QKeySequence::Cut, "cut"},      {"Copiar", QKeySequence::Copy, "copy"},
        {"Pegar", QKeySequence::Paste, "paste"},   {"Seleccionar todo", QKeySequence::SelectAll, "selectAll"},
    };
    QMenu *edit = new QMenu(QStringLiteral("Edición"), this);
    for (const Item &it : items) {
        if (!it.text) {
            edit->addSeparator();
            continue;
        }
        QAction *a = edit->addAction(QString::fromUtf8(it.text));
        a->setShortcut(it.key);
        // Text fields handle these keys themselves first; the menu covers the rest of the window.
        a->setShortcutContext(Qt::WindowShortcut);
        const char *slot = it.slot;
        connect(a, &QAction::triggered, this, [slot] { toFocused(slot); });
    }
#ifdef Q_OS_MACOS
    QMenu *app = menuBar()->addMenu(QStringLiteral("Tiendix"));
    app->addAction(QStringLiteral("Salir"), QKeySequence::Quit, qApp, &QApplication::quit)->setMenuRole(QAction::QuitRole);
    menuBar()->addMenu(edit);
#else
    // Elsewhere the menu bar stays out of sight (the shell draws its own bar) but its
    // shortcuts keep working because the actions belong to the window.
    addActions(edit->actions());
    menuBar()->hide();
#endif
}

} // namespace tdx
