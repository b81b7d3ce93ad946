/*
 * Builds the main window: a fixed sidebar beside a content area whose screens share one grid cell,
 * each made when first shown and afterwards hidden or shown. Navigation goes through _show, which
 * runs _show_steps as a store action; the constructor calls _show_steps directly for the first
 * screen. The dashboard and the payments screen are given the same undo stack, so _step can take
 * back a change from either, after which _go_to brings up the screen it belongs to. The store has
 * to be prepared before the first screen is made, and _build has to run before any screen is
 * shown.
 */
#include "app.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "dashboard.h"
#include "data_location.h"
#include "database.h"
#include "focus_ring.h"
#include "history.h"
#include "listings_read_ahead.h"
#include "message_box.h"
#include "painted.h"
#include "payments_manager.h"
#include "shortcut_overview.h"
#include "store_guard.h"
#include "theme.h"
#include "undo_notice.h"

namespace paylune {
namespace {

// Fits the navigation buttons exactly: 187 wide plus a margin of 14 at each side makes 215.
constexpr int SIDEBAR_WIDTH = 215;
constexpr int LOGO_WIDTH = 140;

/// The picture of a PNG file; null when the file is missing or no readable PNG. Naming the format
/// spares loading the gif, ico and jpeg plugins to ask them about the file, and unlike QPixmap's load
/// (or QIcon::addFile's) the picture is not kept in the pixmap cache. For the logo, a decode straight
/// to the shown size would be cheaper, but the PNG reader's own scaling gives other pixels than the
/// smooth scaling shown.
QImage read_png(const QString& path) {
    QImageReader reader(path, "png");
    // With detection left on, the reader could fall back to the file's content and try other
    // formats; now a JPEG named .png reads as null.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A sidebar button: its text at the left, 10 in; every state but the hover shows its own fill.
theme::ButtonLook nav_look(const QColor& fill, const QColor& text) {
    theme::ButtonLook look;
    look.fill = fill;
    look.hover = QColor("#13132e");
    look.text = text;
    look.radius = 8;
    look.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    look.padding_left = 10;
    return look;
}

} // namespace

// The last text of each row is the screen's key. It is the name under which _create_view, _views
// and _nav_buttons know the screen, and an undo change names its screen by the same key, so
// renaming one means renaming it in all of these.
const std::vector<NavRow>& _NAV() {
    static const std::vector<NavRow> rows = {
        {QStringLiteral("📊"), QStringLiteral("Dashboard"), QStringLiteral("dashboard")},
        {QStringLiteral("💳"), QStringLiteral("Payments"), QStringLiteral("payments")},
        {QStringLiteral("📅"), QStringLiteral("History"), QStringLiteral("history")},
    };
    return rows;
}

// Keeps the proportions at the fixed logo width. A picture of 280 by 105 gives 140 * 105 / 280 =
// 52.5, which the default rounding mode takes to the even 52. The width must not be zero;
// shown_logo_of checks that before calling.
int logo_height_for(int width, int height) {
    return static_cast<int>(std::nearbyint(static_cast<double>(LOGO_WIDTH) * height / width));
}

QString product_web_page() {
    return QStringLiteral(PAYLUNE_WEB_PAGE);
}

// Qt knows the program's folder only once the application object exists, so this cannot be called
// before then.
QString default_logo_path() {
    const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
    return QString::fromStdString(logo_file_for(folder).string());
}

// Gives a null picture when the file cannot be read, which leaves the logo out of the sidebar. It
// works in QImage, not QPixmap, because a QPixmap belongs to the GUI thread while this may run on
// another.
QImage shown_logo_of(const QString& path) {
    const QImage picture = read_png(path);
    if (picture.isNull() || picture.width() <= 0) return {};
    return picture.scaled(LOGO_WIDTH, logo_height_for(picture.width(), picture.height()),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A size that cannot be read stays in the list as a null picture. Like the logo, these are QImages
// so that the decoding is not tied to the GUI thread.
std::vector<QImage> app_icon_images() {
    std::vector<QImage> sizes;
    // 256 px stays out: the window would carry its quarter megabyte in _NET_WM_ICON for no gain.
    for (int size : {16, 24, 32, 48, 64, 128})
        sizes.push_back(read_png(QStringLiteral(":/icons/paylune-%1.png").arg(size)));
    return sizes;
}

// The step from QImage to QPixmap needs the GUI thread. QIcon passes over null pixmaps, so a size
// that failed to load is simply missing from the icon.
QIcon app_icon(const std::vector<QImage>& sizes) {
    QIcon icon;
    for (const QImage& size : sizes)
        icon.addPixmap(QPixmap::fromImage(size));
    return icon;
}

QIcon app_icon() {
    return app_icon(app_icon_images());
}

// The rows are made at the first call and kept, so the reference stays good for the rest of the
// run. Each row joins an action's texts and keys to the App method that it runs.
const std::vector<ActionRow<App>>& App::action_rows() {
    static const std::vector<ActionRow<App>> rows = {
        {{.key = "show_dashboard",
          .text = QStringLiteral("Dashboard"),
          .plain_name = QStringLiteral("Show the dashboard"),
          .place = ButtonPlace::none,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_1)}},
         &App::_show_dashboard},
        {{.key = "show_payments",
          .text = QStringLiteral("Payments"),
          .plain_name = QStringLiteral("Show the recurring payments"),
          .place = ButtonPlace::none,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_2)}},
         &App::_show_payments},
        {{.key = "show_history",
          .text = QStringLiteral("History"),
          .plain_name = QStringLiteral("Show the monthly history"),
          .place = ButtonPlace::none,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_3)}},
         &App::_show_history},
        {{.key = "undo",
          .text = QStringLiteral("Undo"),
          .plain_name = QStringLiteral("Undo the last change"),
          .place = ButtonPlace::none,
          .shortcuts = standard_keys(QKeySequence::Undo, Qt::CTRL | Qt::Key_Z)},
         &App::undo},
        {{.key = "redo",
          .text = QStringLiteral("Redo"),
          .plain_name = QStringLiteral("Redo the last change undone"),
          .place = ButtonPlace::none,
          .shortcuts =
              [] {
                  QList<QKeySequence> keys =
                      standard_keys(QKeySequence::Redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
                  // Ctrl+Y is added only where the standard keys lack it, so that it is not listed
                  // a second time.
                  if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
                      keys << QKeySequence(Qt::CTRL | Qt::Key_Y);
                  return keys;
              }()},
         &App::redo},
        {{.key = "shortcuts",
          .text = QStringLiteral("Keyboard Shortcuts"),
          .plain_name = QStringLiteral("Show the keyboard shortcuts"),
          .place = ButtonPlace::none,
          .shortcuts =
              [] {
                  QList<QKeySequence> keys = standard_keys(QKeySequence::HelpContents, Qt::Key_F1);
                  keys << QKeySequence(Qt::CTRL | Qt::Key_Question);
                  return keys;
              }()},
         &App::_show_shortcuts},
        {{.key = "quit",
          .text = QStringLiteral("Quit"),
          .plain_name = QStringLiteral("Quit Paylune"),
          .place = ButtonPlace::none,
          .shortcuts = standard_keys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q)},
         &App::_quit},
    };
    return rows;
}

// An empty logo_path means the default file. shown_logo may be a future without a result to wait
// for, in which case the logo is read while the bottom block is built. With any readiness but
// to_prepare, init_db is not called, so the store must already be usable.
App::App(const QString& logo_path, std::shared_future<QImage> shown_logo, StoreReadiness store)
    : _logo_path(logo_path.isEmpty() ? default_logo_path() : logo_path), _shown_logo(std::move(shown_logo)) {
    setWindowTitle("Paylune");
    resize(1180, 720);
    setMinimumSize(960, 600);
    setObjectName("app");
    // The fill takes its colour from the palette's Window role, so this and the palette set below
    // work together.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, theme::BG);
    setPalette(background);
    // Has to come before _show_steps, because making and loading the first screen reads the store.
    if (store == StoreReadiness::to_prepare) init_db();
    _build();
    // Called without run_store_action, so an exception from the first load leaves the constructor
    // instead of being handled as a failed switch.
    _show_steps("dashboard");
    // The logo's block, the sidebar's last, is built last: a logo read on another thread has had the
    // dashboard's build to get ready.
    _sidebar_column->addWidget(_build_bottom_block(_sidebar_column->parentWidget()));
    ListingsReadAhead::start_after_first_frame(*this);
}

App::~App() = default;

void App::_build() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(_build_sidebar(), 0, 0);
    _content = theme::make_frame(this, theme::BG, 0, "content");
    _content_grid = new QGridLayout(_content);
    _content_grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(_content, 0, 1);
    // The content column takes the extra width when the window grows; the sidebar keeps its fixed
    // width.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    // _step uses the notice without checking for null, so it is made before the actions that can
    // lead there.
    _notice = new UndoNotice(_content);
    new FocusRing(this);
    _actions.emplace(this, action_rows());
}

// Builds the sidebar without its bottom block. The column is kept in _sidebar_column so that the
// constructor can add that block once the first screen stands.
QWidget* App::_build_sidebar() {
    QFrame* sidebar = theme::make_frame(this, theme::SIDEBAR, 0, "sidebar");
    sidebar->setFixedWidth(SIDEBAR_WIDTH);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_build_brand(sidebar));

    QFrame* separator = theme::make_frame(sidebar, theme::BORDER, 0, "separator");
    separator->setFixedHeight(1);
    auto* separator_holder = new QWidget(sidebar);
    auto* separator_box = new QVBoxLayout(separator_holder);
    separator_box->setContentsMargins(14, 4, 14, 12);
    separator_box->addWidget(separator);
    column->addWidget(separator_holder);

    for (const NavRow& row : _NAV()) {
        auto* button = new theme::FillButton(QStringLiteral(" %1   %2").arg(row.icon, row.label), sidebar,
                                             nav_look(Qt::transparent, theme::SECONDARY_TEXT));
        button->setObjectName(row.key);
        button->setAccessibleName(row.label);
        button->setFixedSize(187, 42);
        button->setFont(theme::ui_font(13));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, key = row.key] { _show(key); });
        auto* holder = new QWidget(sidebar);
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(14, 3, 14, 3);
        box->addWidget(button);
        column->addWidget(holder);
        // _highlight compares this key with that of the screen shown.
        _nav_buttons[row.key] = button;
    }
    // Takes up the spare height, which pushes the block added later to the bottom edge.
    column->addStretch(1);
    _sidebar_column = column;
    return sidebar;
}

QWidget* App::_build_brand(QWidget* parent) {
    auto* brand = new QWidget(parent);
    auto* row = new QHBoxLayout(brand);
    row->setContentsMargins(18, 28, 18, 8);
    row->setSpacing(10);
    row->addWidget(theme::make_label(brand, QStringLiteral("💷"), 28, theme::TEXT));
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    QLabel* product = theme::make_label(brand, "Paylune", 15, theme::TEXT, true);
    product->setObjectName("_brand_lbl");
    names->addWidget(product);
    names->addWidget(theme::make_label(brand, "Zandrel", 10, theme::MUTED));
    row->addLayout(names);
    row->addStretch(1);
    return brand;
}

// Holds the logo, when there is one, and the version text, centred by the stretches at both ends.
// Either one opens the product's web page when clicked.
QWidget* App::_build_bottom_block(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(14, 0, 14, 18);
    row->setSpacing(0);
    row->addStretch(1);
    // get() waits until the other thread has finished the picture, so the window cannot appear
    // before that. A future without shared state must not be asked, hence the check with valid().
    const QImage picture = _shown_logo.valid() ? _shown_logo.get() : shown_logo_of(_logo_path);
    if (!picture.isNull()) {
        _logo_img = std::make_unique<QPixmap>(QPixmap::fromImage(picture));
        _logo_label = new QLabel(block);
        _logo_label->setObjectName("_logo_lbl");
        _logo_label->setPixmap(*_logo_img);
        _logo_label->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so its mouse presses are caught in eventFilter.
        _logo_label->installEventFilter(this);
        row->addWidget(_logo_label);
        row->addSpacing(6);
    }
    _version_label = theme::make_label(block, PAYLUNE_VERSION_TEXT, 10, theme::MUTED);
    _version_label->setObjectName("_version_lbl");
    _version_label->setCursor(Qt::PointingHandCursor);
    _version_label->installEventFilter(this);
    row->addWidget(_version_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return block;
}

// Returning true ends the handling of a left press on the logo or version text; other events go on
// as usual. Without a logo only the version text can match.
bool App::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == _logo_label || watched == _version_label) && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _open_web_page();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void App::_open_web_page() {
    QDesktopServices::openUrl(QUrl(product_web_page()));
}

QWidget* App::_create_view(const QString& key) {
    if (key == "dashboard") {
        auto* dashboard = new DashboardView(_content);
        // The view gets a pointer to the window's own stack, the same one the payments screen
        // gets, so undo and redo cover the changes of both.
        dashboard->set_undo_stack(&_undo_stack);
        return dashboard;
    }
    if (key == "payments") {
        auto* payments = new PaymentsManagerView(_content);
        payments->set_undo_stack(&_undo_stack);
        return payments;
    }
    // A key that is neither of the two above ends up here, so a new screen needs its own branch
    // before this line.
    return new HistoryView(_content);
}

// Switches the screen and moves the keyboard focus to its first table, if it has one, so that the
// arrow keys work at once. A click in the sidebar calls _show instead and leaves the focus alone.
void App::_show_by_key(const QString& key) {
    _show(key);
    // After a failed switch _active_view still names the earlier screen, and the focus must not go
    // to one that is hidden.
    if (_active_view != key) return;
    if (auto* table = _views[key]->findChild<QTreeWidget*>()) table->setFocus(Qt::ShortcutFocusReason);
}

void App::_show_shortcuts() {
    // Made at the first request and then reused; the window owns it as its parent.
    if (!_shortcut_overview) _shortcut_overview = new ShortcutOverview(this);
    _shortcut_overview->run();
}

void App::undo() {
    _step(true);
}

void App::redo() {
    _step(false);
}

// Undo and redo share these steps. An empty stack only gives a notice; otherwise the attempt ends
// in a conflict, a change, or neither, and the two optionals carry that result out of the store
// action.
void App::_step(bool back) {
    if (back ? !_undo_stack.can_undo() : !_undo_stack.can_redo()) {
        _notice->announce(back ? QStringLiteral("Nothing to undo") : QStringLiteral("Nothing to redo"));
        return;
    }
    std::optional<undo::Change> done;
    std::optional<QString> conflict;
    run_store_action(this, [&] {
        try {
            done = back ? _undo_stack.undo() : _undo_stack.redo();
        } catch (const undo::ConflictError& refused) {
            conflict = QString::fromUtf8(refused.what());
        }
    });
    if (conflict) {
        show_box(this, QMessageBox::Warning,
                 back ? QStringLiteral("Cannot Undo") : QStringLiteral("Cannot Redo"), *conflict);
        return;
    }
    // With neither a conflict nor a change the step did not go through, so there is nothing to
    // show or announce.
    if (!done) return;
    _go_to(*done);
    const QString what = QString::fromStdString(done->description);
    _notice->announce((back ? QStringLiteral("Undone: %1") : QStringLiteral("Redone: %1")).arg(what));
}

// Shows the screen (and month) where the change was made, read again so it shows the change taken back.
void App::_go_to(const undo::Change& change) {
    const QString key = QString::fromStdString(change.screen);
    _show(key);
    auto* dashboard = qobject_cast<DashboardView*>(view(QStringLiteral("dashboard")));
    if (!dashboard) return;
    // _show reloads the payments and history lists but not the dashboard, so the dashboard is read
    // again here even when it stays hidden behind another screen. A month is chosen only when the
    // change carries both year and month.
    if (key == "dashboard" && change.year && change.month)
        dashboard->show_month(static_cast<int>(*change.year), static_cast<int>(*change.month));
    else
        run_store_action(this, [&] { dashboard->_load(); });
}

// The casts give null for a screen of another type, so the dashboard passes through untouched. The
// key must already be in _views: indexing an unknown one would add a null entry, which the hiding
// loop in _show_steps would then use.
void App::_reload_if_listing(const QString& key) {
    if (auto* payments = qobject_cast<PaymentsManagerView*>(_views[key])) payments->_load();
    if (auto* history = qobject_cast<HistoryView*>(_views[key])) history->_load();
}

// Null for a screen that has not been shown yet; unlike indexing, the lookup adds no entry.
QWidget* App::view(const QString& key) const {
    auto found = _views.find(key);
    return found == _views.end() ? nullptr : found->second;
}

void App::_show(const QString& key) {
    run_store_action(this, [&] { _show_steps(key); });
}

// Every store read comes before the screens change, so a failed switch leaves the screen shown before, and
// its highlight, as they were.
void App::_show_steps(const QString& key) {
    // If making the view throws, nothing has been entered in _views, and the next request tries
    // again.
    if (!_views.count(key)) {
        QWidget* created = _create_view(key);
        created->setAttribute(Qt::WA_TranslucentBackground);
        _content_grid->addWidget(created, 0, 0);
        _views[key] = created;
    }
    _reload_if_listing(key);
    // The screen shown stays shown, so the keyboard focus stays where it was on it.
    for (auto& [other_key, screen] : _views)
        if (other_key != key) screen->hide();
    _views[key]->show();
    _highlight(key);
    // Set last, so that _show_by_key can tell from it whether the switch went through.
    _active_view = key;
}

// Sets the look of each button anew, so the one highlighted before is reset without having to be
// remembered.
void App::_highlight(const QString& key) {
    for (auto& [button_key, button] : _nav_buttons) {
        const bool active = button_key == key;
        button->set_look(active ? nav_look(QColor("#16163a"), theme::SELECTED_TEXT)
                                : nav_look(Qt::transparent, theme::SECONDARY_TEXT));
        button->setProperty("highlighted", active);
    }
}

} // namespace paylune
