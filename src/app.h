#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "screen_actions.h"
#include "undo.h"

class QFrame;
class QGridLayout;
class QLabel;
class QPixmap;
class QPushButton;
class QVBoxLayout;

namespace paylune {

class ShortcutOverview;

namespace theme {
class FillButton;
}

class UndoNotice;

/// One row of the sidebar's navigation.
struct NavRow {
    QString icon;
    QString label;
    QString key;
};

/// Whether the window prepares the store's file itself, or the start-up has just run init_db on it.
enum class StoreReadiness { to_prepare, prepared };

/// The main window: sidebar with navigation, brand and version, and the content area holding the screens.
class App : public QWidget {
    Q_OBJECT
public:
    /// Prepares the store (init_db) unless told it is prepared, and shows the dashboard; a store failure
    /// here is thrown. logo_path is the optional logo; empty means "logo_text_round.png" beside the
    /// program, else in the installed share folder. shown_logo, when given, is that logo already read as
    /// shown (shown_logo_of on another thread); the window waits for it only where the logo goes.
    explicit App(const QString& logo_path = {}, std::shared_future<QImage> shown_logo = {},
                 StoreReadiness store = StoreReadiness::to_prepare);
    ~App() override;

    /// Creates the screen of the key on first use, shows it alone and highlights its button.
    void _show(const QString& key);

    /// The screen created for a key, or null while it does not exist.
    QWidget* view(const QString& key) const;
    std::optional<QString> active_view() const { return _active_view; }

    /// The changes made from the screens in this run.
    undo::UndoStack& undo_stack() { return _undo_stack; }
    /// Takes back the newest change (or makes the newest undone one again), then shows the screen and
    /// month where it was made and says what was done. A change another program has overtaken is
    /// refused with a message box, and the stack stays usable.
    void undo();
    void redo();
    /// The window's own commands (screens, undo and redo, the shortcut overview, quit).
    const ScreenActions& actions() const { return *_actions; }
    static const std::vector<ActionRow<App>>& action_rows();

private:
    void _show_dashboard() { _show_by_key(QStringLiteral("dashboard")); }
    void _show_payments() { _show_by_key(QStringLiteral("payments")); }
    void _show_history() { _show_by_key(QStringLiteral("history")); }
    /// Shows the screen and puts the keyboard focus in its table, ready for the arrow keys.
    void _show_by_key(const QString& key);
    void _quit() { close(); }
    void _show_shortcuts();
    void _step(bool back);
    void _go_to(const undo::Change& change);

    void _build();
    QWidget* _build_sidebar();
    QWidget* _build_brand(QWidget* parent);
    QWidget* _build_bottom_block(QWidget* parent);
    void _show_steps(const QString& key);
    QWidget* _create_view(const QString& key);
    void _reload_if_listing(const QString& key);
    void _highlight(const QString& key);
    void _open_web_page();
    bool eventFilter(QObject* watched, QEvent* event) override;

    undo::UndoStack _undo_stack;
    std::optional<ScreenActions> _actions;
    UndoNotice* _notice = nullptr;
    ShortcutOverview* _shortcut_overview = nullptr;
    std::map<QString, QWidget*> _views;
    std::map<QString, theme::FillButton*> _nav_buttons;
    std::optional<QString> _active_view;
    QFrame* _content = nullptr;
    QGridLayout* _content_grid = nullptr;
    QVBoxLayout* _sidebar_column = nullptr;
    QLabel* _logo_label = nullptr;
    QLabel* _version_label = nullptr;
    std::unique_ptr<QPixmap> _logo_img;
    QString _logo_path;
    std::shared_future<QImage> _shown_logo;
};

/// The navigation table, top to bottom.
const std::vector<NavRow>& _NAV();

/// Height of the logo shown 140 wide: 140 × height ÷ width, an exact half going to the even neighbour.
int logo_height_for(int width, int height);

/// The logo file used when App is given none: "logo_text_round.png" beside the program, else in the
/// installed share folder. Needs the QCoreApplication.
QString default_logo_path();

/// The logo of the PNG file as the sidebar shows it, smoothly scaled to 140 wide; null when the file is
/// missing or no readable PNG. Safe on any thread once the QGuiApplication exists.
QImage shown_logo_of(const QString& path);

/// The sizes of the application icon built into the program, read from their PNG files (any thread).
std::vector<QImage> app_icon_images();
/// The application icon made of those sizes.
QIcon app_icon(const std::vector<QImage>& sizes);
/// The application icon of every window, from the sizes built into the program.
QIcon app_icon();

/// The address the logo and the version label open.
QString product_web_page();

} // namespace paylune
