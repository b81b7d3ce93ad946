#pragma once
// The review of an imported bank statement: the proposed matches to tick, the entries and the money out
// left over, and the column mapping of a CSV file when it was a guess.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "database.h"
#include "dialogs.h"
#include "statement.h"
#include "statement_match.h"
#include "statement_store.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;

namespace paylune {

/// Asks for the statement file to open; an empty result means the user cancelled.
using OpenPathPrompt = std::function<QString(QWidget* parent, const QString& title, const QString& filters)>;
/// Replaces the file dialog (for tests); an empty function restores the real one.
void set_open_path_prompt(OpenPathPrompt prompt);
/// The statement file the user picks (.csv, .ofx, .qfx), or empty.
QString ask_statement_path(QWidget* parent);

/// Made once by the dashboard and shown again for each statement: the window, and its picture on the
/// display, outlive a showing, so only the contents are built anew.
class StatementDialog : public FormDialog {
    Q_OBJECT
public:
    /// An empty dialog, shown once filled.
    explicit StatementDialog(QWidget* parent);
    StatementDialog(QWidget* parent, BankStatement statement, std::vector<MonthEntry> entries, int year,
                    int month);

    /// Shows the statement against the month's entries in place of what an earlier showing held, nothing
    /// applied yet, at the dialog's own size in the middle of the screen.
    void fill(BankStatement statement, std::vector<MonthEntry> entries, int year, int month);
    /// Drops the contents and the result until the next fill.
    void empty();

    /// What the user checked, when applied; absent when cancelled.
    std::optional<StatementApply> result;

protected:
    void _save() override;

private:
    void _build();
    void _build_mapping();
    QTreeWidget* _add_table(const QString& caption, const QString& object_name, const QStringList& headings,
                            int height);
    /// Reads the records again under the mapping the menus show, then matches afresh.
    void _remap();
    void _fill();
    void _fill_matches();
    void _fill_unmatched_entries();
    void _fill_unmatched_lines();
    void _fill_outside();
    const MonthEntry* _entry(std::int64_t id) const;

    BankStatement _statement;
    std::vector<MonthEntry> _entries;
    int _year = 0;
    int _month = 0;
    StatementMatch _match;
    bool _mapping_usable = true;

    std::vector<QComboBox*> _mapping_menus; ///< date, description, amount, paid out, paid in
    QLabel* _mapping_note = nullptr;
    QLabel* _summary = nullptr;
    QTreeWidget* _matches = nullptr;
    QTreeWidget* _unmatched_entries = nullptr;
    QTreeWidget* _unmatched_lines = nullptr;
    QTreeWidget* _outside = nullptr;
    std::vector<QCheckBox*> _add_boxes;
    std::vector<QComboBox*> _add_categories;
};

} // namespace paylune
