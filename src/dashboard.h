#pragma once
// The monthly dashboard: one month at a time, its income, four summary cards and the entry table.

#include <QColor>
#include <QFrame>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "recorded_change.h"
#include "screen_actions.h"
#include "undo.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace paylune {

class StatementDialog;

/// One summary card: its icon, caption, accent colour and the MonthSummary field it shows.
struct CardConfig {
    QString icon;
    QString label;
    QColor colour;
    std::string key;
};

/// The summary cards, left to right.
const std::vector<CardConfig>& CARD_CONFIGS();

/// The value of the MonthSummary field a card key names.
double summary_field(const MonthSummary& summary, const std::string& key);

class DashboardView : public QFrame {
    Q_OBJECT
public:
    /// Opens the month current on the local clock; a store failure here is thrown to the caller.
    explicit DashboardView(QWidget* parent = nullptr);

    /// Reads the month shown from the store and refreshes everything on the screen.
    void _load();

    /// Asks for a bank statement file, shows the review of what it pays this month and applies what the
    /// user checks; then reloads.
    void import_statement();
    /// Offers the recurring payments missing from the month shown, and its entries whose payment has
    /// ended, for the user to tick; applies the ticked ones and reloads.
    void update_from_recurring();

    int year() const { return _year; }
    int month() const { return _month; }
    /// Shows that month; a failed load stays on the month shown before.
    void show_month(int year, int month) { _step_to(year, month); }
    /// Where the changes made here are recorded; none by default.
    void set_undo_stack(undo::UndoStack* stack) { _undo = stack; }
    /// The screen's commands, as the shortcut overview and the tests read them.
    const ScreenActions& actions() const { return *_actions; }
    static const std::vector<ActionRow<DashboardView>>& action_rows() { return _action_rows(); }

private:
    static const std::vector<ActionRow<DashboardView>>& _action_rows();
    void _style();
    void _build();
    QWidget* _build_top_bar();
    QWidget* _build_navigation(QWidget* parent);
    QWidget* _build_income_group(QWidget* parent);
    QWidget* _build_cards_row();
    QWidget* _build_card(QWidget* parent, const CardConfig& config);
    QWidget* _build_toolbar();
    QWidget* _build_table();

    void _refresh_label();
    void _refresh_income();
    void _refresh_cards();
    void _show_cards(const MonthSummary& summary);
    void _refresh_tree();

    void _prev_month();
    void _next_month();
    void _step_to(int year, int month);
    void _save_income();
    void _refresh();
    void _export_month();

    /// The selected entry, or the "Select" box and absent.
    std::optional<MonthEntry> _selected_or_say();
    void _add_entry();
    void _edit_entry();
    void _delete_entry();
    void _mark_paid();
    void _unmark_paid();

    /// A change about to be made on the month shown.
    RecordedChange _change(const std::string& description) const;

    std::optional<ScreenActions> _actions;
    undo::UndoStack* _undo = nullptr;
    int _year = 0;
    int _month = 0;
    std::optional<MonthRecord> _month_data;
    std::vector<MonthEntry> _entries;
    std::map<std::string, QLabel*> _card_vals;
    QLabel* _month_lbl = nullptr;
    QLineEdit* _income_entry = nullptr;
    QLabel* _status_lbl = nullptr;
    StatementDialog* _statement_dialog = nullptr;
    QTreeWidget* _tree = nullptr;
};

} // namespace paylune
