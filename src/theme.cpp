/*
 * Gives the application its dark look and builds its labels, buttons, bars and tables. A screen
 * registers its table look first; make_table_card then builds the tree, its headings and the outer
 * scroll bar, add_row or add_rows fill it, and a ColumnFitter sizes the columns from the measured
 * texts. RowDelegate paints the cells through kept pictures and shows the full text of a cut cell
 * as its tooltip. The registered looks, the digit check of each font and the cell pictures are
 * held in function statics that the tables share.
 */
#include "theme.h"

#include "app_style.h"
#include "kept_picture.h"
#include "painted.h"
#include "plain_cell.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

namespace paylune::theme {
namespace {

QPalette dark_palette() {
    QPalette palette;
    palette.setColor(QPalette::Window, BG);
    palette.setColor(QPalette::WindowText, TEXT);
    palette.setColor(QPalette::Base, ROW_BG);
    // The same colour as Base, so alternating rows show no stripes.
    palette.setColor(QPalette::AlternateBase, ROW_BG);
    palette.setColor(QPalette::Text, TEXT);
    palette.setColor(QPalette::Button, CARD);
    palette.setColor(QPalette::ButtonText, DEFAULT_TEXT);
    palette.setColor(QPalette::Highlight, SELECTED_BG);
    palette.setColor(QPalette::HighlightedText, SELECTED_TEXT);
    palette.setColor(QPalette::ToolTipBase, DIALOG_BG);
    palette.setColor(QPalette::ToolTipText, DEFAULT_TEXT);
    palette.setColor(QPalette::PlaceholderText, QColor("#7a7f85"));
    palette.setColor(QPalette::Link, ACCENT);
    // Setting a role without a group sets it for all groups, so the disabled colours must come
    // after the general ones.
    palette.setColor(QPalette::Disabled, QPalette::Text, MUTED);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, MUTED);
    return palette;
}

// The screens' named table looks, registered by each screen's _style before its table is made: the
// padding beside each heading's text.
std::map<QString, int>& registered_looks() {
    static std::map<QString, int> paddings;
    return paddings;
}

int registered_heading_padding(const QString& name) {
    // An unknown name is a programming mistake and throws, with no default padding to hide it.
    const auto found = registered_looks().find(name);
    if (found == registered_looks().end())
        throw std::logic_error("the table style " + name.toStdString() + " was never registered");
    return found->second;
}

void set_roles(QPalette& palette, std::initializer_list<QPalette::ColorRole> roles, const QColor& colour) {
    // Without a group the colour goes to the active, inactive and disabled groups alike, so a
    // table looks the same when its window loses focus.
    for (QPalette::ColorRole role : roles)
        palette.setColor(role, colour);
}

// The rows' colours in every state of the window, and the headings' fill.
void give_table_its_colours(QTreeWidget* tree) {
    QPalette rows = tree->palette();
    set_roles(rows, {QPalette::Base, QPalette::AlternateBase, QPalette::Window, QPalette::Button}, ROW_BG);
    set_roles(rows, {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}, TEXT);
    set_roles(rows, {QPalette::Highlight}, SELECTED_BG);
    set_roles(rows, {QPalette::HighlightedText}, SELECTED_TEXT);
    tree->setPalette(rows);
    // Starts as a copy of the rows' palette, so only the fill and the heading text differ.
    QPalette headings = rows;
    set_roles(headings, {QPalette::Base, QPalette::Window, QPalette::Button}, HEADING_BG);
    set_roles(headings, {QPalette::ButtonText}, HEADING_TEXT);
    tree->header()->setPalette(headings);
}

// The table's own scroll bar stays hidden; the card's bar in column 1 mirrors it both ways.
void couple_scroll_bars(QTreeWidget* tree, QScrollBar* outer) {
    QScrollBar* inner = tree->verticalScrollBar();
    QObject::connect(inner, &QScrollBar::rangeChanged, outer, &QScrollBar::setRange);
    // The two value connections do not chase each other: a scroll bar emits valueChanged only when
    // its value really changes.
    QObject::connect(inner, &QScrollBar::valueChanged, outer, &QScrollBar::setValue);
    QObject::connect(outer, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // rangeChanged tells only of later changes, so the range in force now is copied by hand.
    outer->setRange(inner->minimum(), inner->maximum());
}

// Refits the columns to the viewport's width whenever it changes, and to the texts on refit().
class ColumnFitter : public QObject {
public:
    // The tree owns the fitter as its child, and refit_columns finds it there by name. The needs
    // are measured from the member _columns, since the parameter has been moved from; _columns
    // must therefore stay declared before _needs.
    ColumnFitter(QTreeWidget* tree, std::vector<Column> columns, ShrinkPolicy policy)
        : QObject(tree), _tree(tree), _columns(std::move(columns)), _policy(policy),
          _needs(column_text_needs(tree, _columns)) {
        setObjectName(QStringLiteral("column_fitter"));
    }

    // Returns false even after fitting, so the viewport still handles its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == _tree->viewport()) fit(_tree->viewport()->width());
        return false;
    }

    // Measures all the texts again, so call it when the rows have changed.
    void refit() {
        _needs = column_text_needs(_tree, _columns);
        fit(_tree->viewport()->width());
    }
    // Keeps the needs measured last, which spares the measuring when only the room or the widths
    // have changed.
    void fit_again() { fit(_tree->viewport()->width()); }

private:
    // Hands fit_column_widths one room per column: its set width, what its text needs and whether
    // it gives way. How the available width is shared out is decided there.
    void fit(int available) {
        std::vector<ColumnRoom> rooms;
        for (std::size_t c = 0; c < _columns.size(); ++c)
            rooms.push_back({_columns[c].width, _needs[c], _columns[c].fit == ColumnFit::gives_way});
        const std::vector<int> fitted = fit_column_widths(rooms, available, _policy);
        for (std::size_t c = 0; c < fitted.size(); ++c)
            _tree->setColumnWidth(static_cast<int>(c), fitted[c]);
    }

    QTreeWidget* _tree;
    std::vector<Column> _columns;
    ShrinkPolicy _policy;
    // One need per column, in the order of _columns, as measured at construction or by the last
    // refit().
    std::vector<int> _needs;
};

// The margin Qt's common style leaves on each side of an item's text; measuring with another one
// would misjudge which texts are cut.
int style_text_margin(const QWidget* widget) {
    return widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

// Counts both sides: an inset of 4 and a style margin of 3 take 2 * (4 + 3) = 14 pixels. A view
// with another kind of delegate has no inset.
int text_margins_of(const QAbstractItemView* view) {
    const auto* delegate = dynamic_cast<const RowDelegate*>(view->itemDelegate());
    return 2 * ((delegate ? delegate->inset() : 0) + style_text_margin(view));
}

// The full text comes first, but only when the cell cuts it, then the cell's own tip after a blank
// line. Empty when there is neither.
QString tooltip_for(const QAbstractItemView* view, int cell_width, const QString& text, const QString& own) {
    const bool cut = QFontMetricsF(view->font()).horizontalAdvance(text) > cell_width - text_margins_of(view);
    QStringList parts;
    if (cut) parts << text;
    if (!own.isEmpty()) parts << own;
    return parts.join(QStringLiteral("\n\n"));
}

// Signs that stand beside the digits of money, dates and days.
const QString FIGURE_NEIGHBOURS = QStringLiteral("0123456789,.-+£ /:");

// Not QChar::isDigit, which also accepts the digits of other scripts, whose widths
// digits_drawn_alike does not compare.
bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whether every digit, beside each figure sign, has the advance of "0" there: then such digits can all be
// read as "0" without changing any text's width. Checked once per font.
bool digits_drawn_alike(const QFont& font) {
    static std::map<QString, bool> known;
    // Enters true as the provisional answer; the first digit that differs overwrites it through
    // found, and later calls for the font return what is stored.
    const auto [found, added] = known.try_emplace(font.key(), true);
    if (!added) return found->second;
    const QFontMetricsF metrics(font);
    for (QChar sign : FIGURE_NEIGHBOURS) {
        // Measured in pairs, not alone, because kerning can shift a digit beside a certain sign.
        const qreal before = metrics.horizontalAdvance(QString(sign) + QLatin1Char('0'));
        const qreal after = metrics.horizontalAdvance(QString(QLatin1Char('0')) + sign);
        for (char digit = '1'; digit <= '9'; ++digit) {
            if (metrics.horizontalAdvance(QString(sign) + QLatin1Char(digit)) != before ||
                metrics.horizontalAdvance(QString(QLatin1Char(digit)) + sign) != after)
                return found->second = false;
        }
    }
    return true;
}

// FIGURE_NEIGHBOURS.contains(c), without a search of the string for each of a table's characters.
bool is_figure_neighbour(QChar c) {
    // Must list the same signs as FIGURE_NEIGHBOURS. A sign found only here would let digits be
    // read as "0" beside it without their widths having been compared.
    switch (c.unicode()) {
    case u',':
    case u'.':
    case u'-':
    case u'+':
    case u'£':
    case u' ':
    case u'/':
    case u':':
        return true;
    default:
        return is_ascii_digit(c);
    }
}

// The start and end of the text count as figure signs. In "Q4 12" the 4 stands beside a letter and
// is kept, so the shape is "Q4 00".
bool beside_figures(const QString& text, qsizetype at) {
    const bool left = at == 0 || is_figure_neighbour(text[at - 1]);
    const bool right = at + 1 == text.size() || is_figure_neighbour(text[at + 1]);
    return left && right;
}

// The text with each digit that stands among figure signs read as "0": "£1,234.56" and "£9,870.12" are one.
// Written over `shape`, whose buffer serves text after text.
void write_figure_shape(const QString& text, QString& shape) {
    // Each place is written below, so what the last text left in the buffer does not matter.
    shape.resize(text.size());
    QChar* out = shape.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = is_ascii_digit(text[i]) && beside_figures(text, i) ? QLatin1Char('0') : text[i];
}

// The space a coloured button keeps between its edges and its centred text.
constexpr int BUTTON_TEXT_PADDING = 4;

// lighter() multiplies the brightness, which hardly shows on a dark fill, so those get the larger
// factor: a grey of 30 goes to 48, where 125 would give about 37. A grey of 100 goes to 125.
QColor hover_for(const QColor& fill) {
    return fill.lighter(fill.lightness() < 40 ? 160 : 125);
}

} // namespace

void apply(QApplication& app) {
    // The style goes first, because changing it can put the palette back to default colours. The
    // application takes ownership of it.
    app.setStyle(new AppStyle);
    app.setPalette(dark_palette());
    app.setFont(ui_font(13));
}

QFont ui_font(int pixel_size, bool bold) {
    QFont font;
    // Tried in this order; a later family serves where the earlier ones are not installed.
    font.setFamilies({"Roboto", "Noto Sans", "DejaVu Sans"});
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

QFont table_font(int point_size, bool bold) {
    QFont font;
    font.setFamilies({"Segoe UI", "Noto Sans", "DejaVu Sans"});
    // Points, where ui_font takes pixels, so table text follows the screen's logical resolution.
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

QFont mono_font(int pixel_size) {
    QFont font;
    font.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
    // The hint and the fixed pitch steer Qt to another monospaced font when none of the families
    // is installed.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixel_size);
    return font;
}

QLabel* make_label(QWidget* parent, const QString& text, int pixel_size, const QColor& colour, bool bold) {
    auto* label = new EmojiLabel(text, parent);
    label->setFont(ui_font(pixel_size, bold));
    // A label on a table's rows draws in the rows' Text role, a label elsewhere in WindowText.
    QPalette palette = label->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, colour);
    label->setPalette(palette);
    return label;
}

void set_label_colour(QLabel* label, const QColor& colour) {
    // Polishing can still change a widget's palette, so it is brought forward before the palette
    // is copied and recoloured.
    label->ensurePolished();
    QPalette palette = label->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, colour);
    label->setPalette(palette);
    label->setAutoFillBackground(false);
}

QPushButton* make_button(QWidget* parent, const QString& text, int width, int height, const QColor& fill,
                         int radius, int pixel_size, std::optional<QColor> hover) {
    ButtonLook look;
    look.fill = fill;
    // Without a hover colour of the caller's, one is derived from the fill by hover_for.
    look.hover = hover.value_or(hover_for(fill));
    look.pressed = fill;
    look.text = DEFAULT_TEXT;
    look.radius = radius;
    look.padding_left = look.padding_right = BUTTON_TEXT_PADDING;
    auto* button = new FillButton(text, parent, look);
    button->setFixedSize(width, height);
    button->setFont(ui_font(pixel_size));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The holder takes the widget's place under its parent, and the layout moves the widget into the
// holder. Lay out the returned holder, not the widget, and give the widget its parent beforehand.
QWidget* with_margins(QWidget* widget, int left, int top, int right, int bottom) {
    auto* holder = new QWidget(widget->parentWidget());
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    box->addWidget(widget);
    return holder;
}

QFrame* make_frame(QWidget* parent, const QColor& colour, int radius, const QString& object_name) {
    auto* frame = new FillFrame(parent, colour, radius);
    frame->setObjectName(object_name.isEmpty() ? QStringLiteral("frame") : object_name);
    return frame;
}

QFrame* make_transparent(QWidget* parent) {
    // A plain frame paints no background of its own; a style sheet here would cascade into children.
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setAutoFillBackground(false);
    return frame;
}

QFrame* make_top_bar(QWidget* parent) {
    QFrame* bar = make_frame(parent, TOPBAR, 0, "topbar");
    bar->setFixedHeight(62);
    return bar;
}

QFrame* make_titled_top_bar(QWidget* parent, const QString& title, const QString& subtitle) {
    QFrame* bar = make_top_bar(parent);
    auto* row = new QHBoxLayout(bar);
    // In the bar's fixed height of 62 the two margins of 14 leave 34 pixels for the labels.
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(0);
    QLabel* title_label = make_label(bar, title, 16, TEXT, true);
    title_label->setObjectName("_title_lbl");
    QLabel* subtitle_label = make_label(bar, subtitle, 11, MUTED);
    subtitle_label->setObjectName("_subtitle_lbl");
    row->addWidget(title_label, 0, Qt::AlignVCenter);
    row->addWidget(subtitle_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return bar;
}

Toolbar make_toolbar(QWidget* parent) {
    Toolbar toolbar;
    toolbar.card = make_frame(parent, CARD, 10, "toolbar");
    toolbar.row = new QHBoxLayout(toolbar.card);
    toolbar.row->setContentsMargins(10, 8, 14, 8);
    toolbar.row->setSpacing(6);
    // The mark between the two ends of the toolbar: add_toolbar_button inserts before it, and
    // add_status_label appends after it.
    toolbar.row->addStretch(1);
    return toolbar;
}

void add_toolbar_button(Toolbar& toolbar, QPushButton* button) {
    // Buttons go before the stretch, so the status label stays at the right end.
    int stretch_index = toolbar.row->count() - 1;
    // Searched from the left, because the fixed space before a status label is a spacer item too.
    // In a row of two buttons, stretch, space and label, the stretch is found at 2 and the new
    // button goes there.
    for (int i = 0; i < toolbar.row->count(); ++i) {
        if (toolbar.row->itemAt(i)->spacerItem()) {
            stretch_index = i;
            break;
        }
    }
    toolbar.row->insertWidget(stretch_index, button);
}

QLabel* add_status_label(Toolbar& toolbar, const QString& object_name) {
    QLabel* label = make_label(toolbar.card, QString(), 11, MUTED);
    label->setObjectName(object_name);
    toolbar.row->addSpacing(8);
    toolbar.row->addWidget(label, 0, Qt::AlignVCenter | Qt::AlignRight);
    return label;
}

void fit_columns_to_view(QTreeWidget* tree, const std::vector<Column>& columns, ShrinkPolicy policy) {
    // The viewport is watched, not the tree, as its width is what the columns share. Nothing is
    // fitted until it is resized or a refit is asked for. Call this once per table, since
    // refit_columns reaches a single fitter.
    tree->viewport()->installEventFilter(new ColumnFitter(tree, columns, policy));
}

void refit_columns(QTreeWidget* tree) {
    // The cast rests on the name alone, so no other direct child of a tree may be called
    // column_fitter. A table without a fitter is left as it is.
    if (QObject* fitter =
            tree->findChild<QObject*>(QStringLiteral("column_fitter"), Qt::FindDirectChildrenOnly))
        static_cast<ColumnFitter*>(fitter)->refit();
}

void fit_columns_again(QTreeWidget* tree) {
    if (QObject* fitter =
            tree->findChild<QObject*>(QStringLiteral("column_fitter"), Qt::FindDirectChildrenOnly))
        static_cast<ColumnFitter*>(fitter)->fit_again();
}

int cell_text_margins(const QTreeWidget* tree) {
    return text_margins_of(tree);
}

int widest_text_advance(const QFont& font, const QStringList& texts) {
    const bool alike = digits_drawn_alike(font);
    // A table's texts come to a few dozen shapes: each is looked up, and only a new one is copied and
    // measured.
    QSet<QString> shapes;
    QString shape;
    for (const QString& text : texts) {
        // Where digits differ in width, each distinct text is measured as it stands.
        if (!alike) {
            shapes.insert(text);
            continue;
        }
        write_figure_shape(text, shape);
        if (!shapes.contains(shape)) shapes.insert(shape);
    }
    const QFontMetricsF metrics(font);
    // Stays 0 when there are no texts.
    qreal widest = 0;
    for (const QString& shape : shapes)
        widest = std::max(widest, metrics.horizontalAdvance(shape));
    // Rounded up, since losing a fraction of a pixel would cut the widest text.
    return static_cast<int>(std::ceil(widest));
}

std::vector<int> column_text_needs(const QTreeWidget* tree, const std::vector<Column>& columns) {
    const int margins = cell_text_margins(tree);
    const int widest_figure = widest_text_advance(tree->font(), {WIDEST_FIGURE});
    std::vector<int> needs;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        // Such a column asks only for the minimum, so its texts need no measuring.
        if (columns[static_cast<std::size_t>(c)].fit == ColumnFit::gives_way) {
            needs.push_back(MIN_COLUMN_WIDTH);
            continue;
        }
        QStringList texts;
        texts.reserve(tree->topLevelItemCount());
        for (int r = 0; r < tree->topLevelItemCount(); ++r)
            texts << tree->topLevelItem(r)->text(c);
        // A text wider than the widest figure (and than the column's own width) is cut, not given the room.
        const int cap = std::max(widest_figure, columns[static_cast<std::size_t>(c)].width - margins);
        // With a widest figure of 90, a column width of 120 and margins of 14, the cap is max(90,
        // 106) = 106. Texts up to 200 wide then need 106 + 14 = 120, and texts up to 60 need 74.
        const int cells = std::min(widest_text_advance(tree->font(), texts), cap) + margins;
        // The heading's own size is the floor, so short or missing cells do not cut it.
        needs.push_back(std::max(tree->header()->sectionSizeHint(c), cells));
    }
    return needs;
}

QString cell_tooltip(const QTreeWidget* tree, const QTreeWidgetItem* item, int column) {
    // Follows the same rule as RowDelegate::helpEvent, with the column's present width as the
    // cell's.
    return tooltip_for(tree, tree->columnWidth(column), item->text(column), item->toolTip(column));
}

void register_table_style(const QString& style_prefix, int heading_padding) {
    // The first registration of a name stands; a later one with another padding changes nothing.
    // make_table_card adds the same suffix when it looks the name up.
    registered_looks().try_emplace(style_prefix + ".Treeview", heading_padding);
}

TableCard make_table_card(QWidget* parent, const QString& tree_name, const std::vector<Column>& columns,
                          const QString& style_prefix, int text_inset) {
    TableCard table;
    table.card = make_frame(parent, CARD, 10, "tablecard");
    auto* grid = new QGridLayout(table.card);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    table.tree = new QTreeWidget(table.card);
    table.tree->setObjectName(tree_name);
    table.tree->setProperty("tableStyle", style_prefix + ".Treeview");
    // Throws when register_table_style has not been called for this prefix.
    table.tree->setProperty(TABLE_HEADING_PADDING, registered_heading_padding(style_prefix + ".Treeview"));
    give_table_its_colours(table.tree);
    table.tree->setFont(table_font(10));
    table.tree->header()->setFont(table_font(10, true));
    // With no branch signs, indentation or expanding, the tree serves as a flat list.
    table.tree->setRootIsDecorated(false);
    table.tree->setIndentation(0);
    table.tree->setItemsExpandable(false);
    // Lets the view take one row's height for all of them, so the rows must not differ in height.
    table.tree->setUniformRowHeights(true);
    table.tree->setSelectionMode(QAbstractItemView::SingleSelection);
    table.tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Hidden, but it still holds the range and position that the card's bar is coupled to.
    table.tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table.tree->setFrameShape(QFrame::NoFrame);
    // A view does not own its delegate, so the tree is made its parent.
    table.tree->setItemDelegate(new RowDelegate(table.tree, text_inset));
    // Otherwise the header would widen the last column beyond what the ColumnFitter gave it.
    table.tree->header()->setStretchLastSection(false);
    table.tree->header()->setSectionsMovable(false);
    table.tree->header()->setMinimumSectionSize(MIN_COLUMN_WIDTH);
    table.tree->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QStringList headings;
    for (const Column& column : columns)
        headings << column.heading;
    // Setting the labels also creates the columns, so widths and alignments can only follow it.
    table.tree->setHeaderLabels(headings);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        table.tree->setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
        // Serves the cells too: new_row_item copies each cell's alignment from the heading.
        table.tree->headerItem()->setTextAlignment(c, columns[static_cast<std::size_t>(c)].alignment |
                                                          Qt::AlignVCenter);
        table.tree->headerItem()->setData(c, Qt::UserRole, columns[static_cast<std::size_t>(c)].key);
    }

    table.scroll = new QScrollBar(Qt::Vertical, table.card);
    table.scroll->setObjectName(tree_name + "_scroll");
    couple_scroll_bars(table.tree, table.scroll);
    grid->addWidget(table.tree, 0, 0);
    grid->addWidget(table.scroll, 0, 1);
    // The tree takes all the spare width, and the scroll bar keeps its own.
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    return table;
}

namespace {

// A row as add_row adds it, not yet in the table.
QTreeWidgetItem* new_row_item(const QTreeWidget* tree, qint64 id, const QStringList& texts,
                              const RowTag& tag) {
    auto* item = new QTreeWidgetItem();
    // Stored as text in the first column, where selected_row_id reads it back.
    item->setData(0, Qt::UserRole, QString::number(id));
    item->setData(0, TAG_ROLE, tag.name);
    for (int c = 0; c < texts.size(); ++c) {
        item->setText(c, texts[c]);
        item->setTextAlignment(c, Qt::Alignment(QFlag(tree->headerItem()->textAlignment(c))));
        item->setForeground(c, tag.text);
        // Without a background in the tag the brush stays unset, and the cell shows the table's
        // Base colour.
        if (tag.background) item->setBackground(c, *tag.background);
    }
    return item;
}

} // namespace

QTreeWidgetItem* add_row(QTreeWidget* tree, qint64 id, const QStringList& texts, const RowTag& tag) {
    QTreeWidgetItem* item = new_row_item(tree, id, texts, tag);
    // The tree owns the row from here on.
    tree->addTopLevelItem(item);
    return item;
}

// Rows of one tag and number of cells are cloned from one first made for them, its alignments and colours
// set once, and the table takes them all in one insertion: setting a cell of a row in the table would tell
// the view of each change.
void add_rows(QTreeWidget* tree, const std::vector<TableRow>& rows, const RowTag& tag) {
    if (rows.empty()) return;
    struct Shape {
        // Compared by address, not by content: equal tags held in two places make two shapes,
        // which costs a little work but looks the same.
        const RowTag* tag;
        qsizetype cells;
        // Only a pattern: it does not enter the table and is deleted when add_rows ends. For 500
        // rows of one tag and 6 cells, 501 items are made and 500 added.
        std::unique_ptr<QTreeWidgetItem> first;
    };
    std::vector<Shape> shapes;
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const TableRow& row : rows) {
        // A row's own tag goes before the tag given for the whole call.
        const RowTag* row_tag = row.tag ? row.tag : &tag;
        auto shape = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& known) {
            return known.tag == row_tag && known.cells == row.texts.size();
        });
        if (shape == shapes.end())
            shape = shapes.insert(shapes.end(), {row_tag, row.texts.size(),
                                                 std::unique_ptr<QTreeWidgetItem>(
                                                     new_row_item(tree, row.id, row.texts, *row_tag))});
        QTreeWidgetItem* item = shape->first->clone();
        // The clone brings the first row's id and texts, so both are replaced. The cell count is
        // part of the shape, so no text of the first row is left over, and tooltips go on the
        // clones only.
        item->setData(0, Qt::UserRole, QString::number(row.id));
        for (int c = 0; c < row.texts.size(); ++c)
            item->setText(c, row.texts[c]);
        for (const auto& [column, tip] : row.tooltips)
            item->setToolTip(column, tip);
        items << item;
    }
    tree->addTopLevelItems(items);
}

std::optional<qint64> selected_row_id(const QTreeWidget* tree) {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    // The tables select single rows, so the first item is the selection.
    if (selected.isEmpty()) return std::nullopt;
    bool ok = false;
    qint64 id = selected.first()->data(0, Qt::UserRole).toString().toLongLong(&ok);
    // A row whose first column holds no number has no id to give.
    if (!ok) return std::nullopt;
    return id;
}

RowDelegate::RowDelegate(QObject* parent, int inset) : QStyledItemDelegate(parent), _inset(inset) {}

bool RowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index) {
    // Only tooltips over a real cell are handled here; other help events keep Qt's own handling.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = tooltip_for(view, option.rect.width(), index.data(Qt::DisplayRole).toString(),
                                    index.data(Qt::ToolTipRole).toString());
    // Takes away a tip still showing from the cell the pointer was on before.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    // Given the cell's rectangle, Qt hides the tip as soon as the pointer leaves it.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Keeps the style from drawing a focus frame around a single cell of the row.
    opt.state &= ~QStyle::State_HasFocus;
    const bool selected = opt.state & QStyle::State_Selected;
    // Taken from the Normal group whatever the window's state, so a selected row keeps its colour
    // in an inactive window.
    QBrush full = selected ? opt.palette.brush(QPalette::Normal, QPalette::Highlight) : opt.backgroundBrush;
    paint_cached(painter, opt, full);
}

void RowDelegate::paint_cell(QPainter* painter, QStyleOptionViewItem& opt, const QBrush& full) const {
    // Filled before the inset is taken off, so the colour reaches both edges of the cell and
    // neighbouring cells join up.
    if (full.style() != Qt::NoBrush) painter->fillRect(opt.rect, full);
    opt.rect.adjust(_inset, 0, -_inset, 0);
    // Draws the cell itself where it can and returns true; the rest is left to the style. opt.rect
    // has been narrowed by now, so the caller's option is changed.
    if (draw_plain_cell(painter, opt)) return;
    const QWidget* widget = opt.widget;
    (widget ? widget->style() : QApplication::style())
        ->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

namespace {

/// Everything a row cell's drawing depends on but its place; compared field by field, so no text can pass
/// for another cell's.
struct RowCellKey {
    // paint_cached fills the fields by position, so a new field needs its value at the same place
    // there, and belongs in qHash too.
    QFont font;
    QRgb text_colour = 0;
    QRgb highlighted_text = 0;
    // Empty when the cell has no fill of its own, which is not the same as a transparent one.
    std::optional<QRgb> fill;
    QRgb beneath = 0;
    QSize size;
    int alignment = 0;
    int state = 0;
    int features = 0;
    qint64 icon = 0;
    int check_state = 0;
    int inset = 0;
    // Device pixels per logical pixel, so screens of different density do not share a picture.
    qreal ratio = 1;
    int elide = 0;
    QString text;
    bool operator==(const RowCellKey&) const = default;
};

size_t qHash(const RowCellKey& key, size_t seed = 0) {
    // Hashing has_value() as well tells a cell without a fill from one whose fill has the value 0.
    return qHashMulti(seed, key.font, key.text_colour, key.highlighted_text, key.fill.value_or(0),
                      key.fill.has_value(), key.beneath, key.size.width(), key.size.height(), key.alignment,
                      key.state, key.features, key.icon, key.check_state, key.inset, key.ratio, key.elide,
                      key.text);
}

/// Cell pictures whose place in the pixmap cache is kept at most.
constexpr qsizetype MAX_ROW_PICTURES = 8192;

/// Where each cell's picture is in the pixmap cache (which may have dropped it since). Never destroyed: the
/// fonts in its keys must not outlive the application's font cache, gone before the program's statics are.
QHash<RowCellKey, QPixmapCache::Key>& row_pictures() {
    static auto* pictures = new QHash<RowCellKey, QPixmapCache::Key>;
    return *pictures;
}

} // namespace

// A cell is drawn once into a picture of its cell, laid on the rows' own colour, and that picture is shown
// on every later repaint of the same cell: a table reloaded after an action shows mostly the rows it showed,
// and their texts are laid out (and their emoji decoded) only for the first.
void RowDelegate::paint_cached(QPainter* painter, QStyleOptionViewItem& opt, const QBrush& full) const {
    const QColor beneath = opt.palette.color(QPalette::Base);
    // The key holds a fill as one colour, which cannot describe a gradient or a texture. Those are
    // drawn directly, as is a cell over a Base colour that is not opaque, since the picture is
    // laid on that colour.
    const bool plain_brush = full.style() == Qt::NoBrush || full.style() == Qt::SolidPattern;
    if (!plain_brush || beneath.alpha() != 255) {
        paint_cell(painter, opt, full);
        return;
    }
    const QRect cell = opt.rect;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Takes the cell's size but not its place, so a row that has scrolled finds its picture again.
    // Of the state only the four flags named here count; another flag does not make a new picture.
    const RowCellKey key{opt.font,
                         opt.palette.color(QPalette::Text).rgba(),
                         opt.palette.color(QPalette::HighlightedText).rgba(),
                         full.style() == Qt::SolidPattern ? std::optional(full.color().rgba()) : std::nullopt,
                         beneath.rgba(),
                         cell.size(),
                         static_cast<int>(opt.displayAlignment),
                         static_cast<int>(opt.state & (QStyle::State_Selected | QStyle::State_MouseOver |
                                                       QStyle::State_Enabled | QStyle::State_Active)),
                         static_cast<int>(opt.features),
                         opt.icon.cacheKey(),
                         static_cast<int>(opt.checkState),
                         _inset,
                         ratio,
                         static_cast<int>(opt.textElideMode),
                         opt.text};
    paint_kept_picture(painter, row_pictures(), MAX_ROW_PICTURES, key, cell, ratio, beneath,
                       [&](QPainter* on_picture, const QRect& at_origin) {
                           // The picture has its own origin, so a copy of the option is moved
                           // there. paint_cell then narrows the copy's rectangle and leaves opt as
                           // it was.
                           QStyleOptionViewItem placed(opt);
                           placed.rect = at_origin;
                           paint_cell(on_picture, placed, full);
                       });
}

} // namespace paylune::theme
