#pragma once
// The one dark look of the program: palette, fonts, the shared table style and the view frame.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>
#include <utility>
#include <vector>

#include "column_widths.h"

class QApplication;
class QAbstractItemView;
class QFrame;
class QHelpEvent;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace paylune::theme {

inline const QColor BG{"#07070f"};
inline const QColor SIDEBAR{"#0b0b1a"};
inline const QColor CARD{"#0e0e1e"};
inline const QColor BORDER{"#1a1a32"};
inline const QColor ACCENT{"#6366f1"};
inline const QColor MUTED{"#475569"};
inline const QColor TEXT{"#e2e8f0"};
inline const QColor TOPBAR{"#0b0b1c"};

inline const QColor ROW_BG{"#09091a"};
inline const QColor HEADING_BG{"#0d0d22"};
inline const QColor HEADING_TEXT{"#818cf8"};
inline const QColor SELECTED_BG{"#1e1b4b"};
inline const QColor SELECTED_TEXT{"#a5b4fc"};
inline const QColor NEUTRAL_BUTTON{"#334155"};
inline const QColor DESTRUCTIVE_BUTTON{"#4c1d1d"};
inline const QColor SECONDARY_BUTTON{"#1e3a5f"};
inline const QColor MARK_PAID_BUTTON{"#14532d"};
inline const QColor CANCEL_BUTTON{"#475569"};
inline const QColor SECONDARY_TEXT{"#94a3b8"};
inline const QColor GREEN{"#4ade80"};
inline const QColor GOLD{"#fbbf24"};

// The theme's own defaults, for whatever no screen colours itself.
inline const QColor DIALOG_BG{"#242424"};
inline const QColor FIELD_BG{"#343638"};
inline const QColor FIELD_BORDER{"#565b5e"};
inline const QColor DEFAULT_TEXT{"#dce4ee"};
inline const QColor DEFAULT_BUTTON{"#1f6aa5"};
inline const QColor DEFAULT_BUTTON_HOVER{"#144870"};

/// Item data role (column 0) holding a row's colour tag name, e.g. "paid".
inline constexpr int TAG_ROLE = Qt::UserRole + 1;

/// The program's style (Fusion with the dialogs' look), the dark palette and the font; call once before any
/// window.
void apply(QApplication& app);

/// The toolkit theme's default family at a size (in pixels), optionally bold.
QFont ui_font(int pixel_size, bool bold = false);
/// "Segoe UI" with its fallbacks, in points: the table font.
QFont table_font(int point_size, bool bold = false);
/// "Courier New" with fixed-pitch fallbacks, in pixels like the labels.
QFont mono_font(int pixel_size);

/// A label in the theme's default family.
QLabel* make_label(QWidget* parent, const QString& text, int pixel_size, const QColor& colour,
                   bool bold = false);

/// A push button with its own fill, hover, corner radius and size; hover defaults to a lighter fill.
QPushButton* make_button(QWidget* parent, const QString& text, int width, int height, const QColor& fill,
                         int radius, int pixel_size, std::optional<QColor> hover = std::nullopt);
/// A holder giving the widget outer margins (left, top, right, bottom); the widget moves into it.
QWidget* with_margins(QWidget* widget, int left, int top, int right, int bottom);

/// A frame in a solid colour with a corner radius.
QFrame* make_frame(QWidget* parent, const QColor& colour, int radius = 0, const QString& object_name = {});
/// A transparent frame.
QFrame* make_transparent(QWidget* parent);

/// The top bar: TOPBAR, fixed 62 high, square corners.
QFrame* make_top_bar(QWidget* parent);
/// A top bar holding the title and the subtitle at its left end.
QFrame* make_titled_top_bar(QWidget* parent, const QString& title, const QString& subtitle);

/// The toolbar card, laid out with buttons from the left and room for a status label at the right.
struct Toolbar {
    QFrame* card = nullptr;
    QHBoxLayout* row = nullptr;
};
Toolbar make_toolbar(QWidget* parent);
/// Adds a button to the toolbar row, 6 after the one before it.
void add_toolbar_button(Toolbar& toolbar, QPushButton* button);
/// Adds the status label at the right end: MUTED, size 11, empty.
QLabel* add_status_label(Toolbar& toolbar, const QString& object_name);

/// Whether a column keeps its whole text when the table is narrow (money, dates, days, states) or gives way
/// first (names, categories, notes).
enum class ColumnFit { keeps_text, gives_way };

/// One column of a table.
struct Column {
    QString key;
    QString heading;
    int width;
    Qt::Alignment alignment;
    ColumnFit fit = ColumnFit::keeps_text;
};

/// The widest figure a column keeps whole: amounts under ten million pounds. A wider text (an amount another
/// program stored, say 1e308) is cut with an ellipsis, and shown whole on hover, rather than pushing the
/// other columns out of view.
inline const QString WIDEST_FIGURE = QStringLiteral("£-9,999,999.99");

/// A table card: CARD, radius 10, the table in column 0 and its own scroll bar in column 1.
struct TableCard {
    QFrame* card = nullptr;
    QTreeWidget* tree = nullptr;
    QScrollBar* scroll = nullptr;
};
/// Builds a table card whose table uses the style copy named by style_prefix ("D", "P" or "H"), which the
/// screen's _style has registered; cell texts stand text_inset inside each side of their cells.
TableCard make_table_card(QWidget* parent, const QString& tree_name, const std::vector<Column>& columns,
                          const QString& style_prefix, int text_inset = CELL_TEXT_INSET);

/// Lets the columns follow the table's width, so tagged rows fill it: space beyond the sum of the given
/// widths is shared evenly; missing space comes from the columns that give way first (fit_column_widths).
/// Call refit_columns after each fill of the table.
void fit_columns_to_view(QTreeWidget* tree, const std::vector<Column>& columns, ShrinkPolicy policy);
/// Measures the texts the table now holds again and fits its columns to the view's width.
void refit_columns(QTreeWidget* tree);
/// Fits the columns to the view's width by the texts measured at the last refit, as a refill of the same
/// rows would.
void fit_columns_again(QTreeWidget* tree);

/// What a cell's text needs on top of its own width: the delegate's inset and the style's text margin, each
/// side.
int cell_text_margins(const QTreeWidget* tree);
/// The least width of each column that keeps its text: its heading and its widest cell whole (a cell counts
/// no wider than WIDEST_FIGURE or the column's own width, whichever is wider); MIN_COLUMN_WIDTH for the
/// columns that give way, whose texts are not read.
std::vector<int> column_text_needs(const QTreeWidget* tree, const std::vector<Column>& columns);
/// The advance of the widest of the texts in the font, rounded up; measures only the texts that can be
/// widest: digits that the font draws alike, next to digits or figure signs, count as one text.
int widest_text_advance(const QFont& font, const QStringList& texts);

/// The tooltip of a cell: its full text when the column is too narrow to show it whole, then (after a blank
/// line) the cell's own tooltip, if any; empty when there is neither.
QString cell_tooltip(const QTreeWidget* tree, const QTreeWidgetItem* item, int column);

/// Gives a label its text colour in every state, once the style has polished it (the style gives a dialog's
/// labels the dialog's text colour when it polishes them); it paints no background of its own.
void set_label_colour(QLabel* label, const QColor& colour);

/// The padding beside a heading's text in most tables, and in the tables whose bold headings need the room.
constexpr int HEADING_PADDING = 10;
constexpr int NARROW_HEADING_PADDING = 5;
/// The table's property holding its headings' padding; the program's style draws such tables' rows 30 px
/// high under 30 px headings.
inline constexpr char TABLE_HEADING_PADDING[] = "headingPadding";
constexpr int TABLE_ROW_HEIGHT = 30;

/// Registers a screen's named table look ("D.Treeview" and so on) with its headings' padding; idempotent.
void register_table_style(const QString& style_prefix, int heading_padding = HEADING_PADDING);

/// A row's colour tag: its text colour and, where given, its own background.
struct RowTag {
    QString name;
    QColor text;
    std::optional<QColor> background;
};
/// Adds a row at the end of the table, keyed by id, with its texts and one tag.
QTreeWidgetItem* add_row(QTreeWidget* tree, qint64 id, const QStringList& texts, const RowTag& tag);
/// One row of a table filled at once: its id key, its texts, its own tag when not the table's, and the
/// tooltips of some of its cells (by column).
struct TableRow {
    qint64 id = 0;
    QStringList texts;
    const RowTag* tag = nullptr;
    std::vector<std::pair<int, QString>> tooltips = {};
};
/// Adds the rows at the end of the table, each as add_row would add it (tagged with its own tag or else
/// with `tag`) and then given its tooltips, in one insertion.
void add_rows(QTreeWidget* tree, const std::vector<TableRow>& rows, const RowTag& tag);
/// The id key of the selected row, when one is selected and its key reads as a whole number.
std::optional<qint64> selected_row_id(const QTreeWidget* tree);

/// Paints rows with their own brushes and no focus tint over the current row, their texts inset from each
/// side, each cell drawn once into a picture shown on later paints; on hover shows cell_tooltip.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(QObject* parent, int inset = CELL_TEXT_INSET);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    int inset() const { return _inset; }

private:
    void paint_cell(QPainter* painter, QStyleOptionViewItem& opt, const QBrush& full) const;
    void paint_cached(QPainter* painter, QStyleOptionViewItem& opt, const QBrush& full) const;

    int _inset;
};

} // namespace paylune::theme
