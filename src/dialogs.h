#pragma once
// What the modal forms share, and the entry and mark-paid dialogs.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "records.h"

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QVBoxLayout;

namespace paylune {

/// Places the window at size w by h in the middle of the screen (the half pixel dropped).
void _center(QWidget* window, int w, int h);

/// Titles a dialog and makes it modal, fixed in size, kept on top and centred on the screen.
void _make_modal(QDialog* dialog, const QString& title, int width, int height);

/// A row holding one "Close" button at its right end that accepts the dialog.
QWidget* make_close_row(QDialog* dialog);

/// Deletes every widget the layout holds, with its place in it: a dialog made once and shown again
/// builds its contents anew for each showing.
void delete_contents(QLayout* layout);

/// A modal, fixed-size, centred form that stays on top and keeps the input until it closes.
/// Return runs the save step; Escape, "Cancel" and the close control leave the result absent.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(QWidget* parent, const QString& title, int width, int height);

    /// Adds a labelled single-line field below what the form holds and gives back the entry.
    QLineEdit* _field(const QString& label, const QString& value, const QString& placeholder,
                      const QString& object_name);

protected:
    /// The save step: read the fields in order, refuse the first fault, or set the result and close.
    virtual void _save() = 0;

    QLabel* _add_label(const QString& text, int margin_above);
    /// The category menu over CAT_LABELS ("cat_var"), with the given label selected.
    QComboBox* _add_category_menu(const QString& selected_label);
    /// The confirm button ("save_btn") and "Cancel" ("cancel_btn") at the bottom.
    void _add_button_row(const QString& confirm_text, int margin_above, int margin_below);
    /// Shows the "Error" box for a field fault; the form stays open as typed.
    void _refuse(const QString& message);
    /// The space between widgets added next.
    void _add_space(int pixels);

    void keyPressEvent(QKeyEvent* event) override;

    QVBoxLayout* _layout = nullptr;
};

/// What the entry form gives when saved.
struct EntryFormResult {
    std::string name;
    double amount = 0;
    std::string category;
    std::optional<std::int64_t> day_of_month;
    bool operator==(const EntryFormResult&) const = default;
};

/// The form for adding an entry to the month shown or editing one.
class EntryDialog : public FormDialog {
    Q_OBJECT
public:
    explicit EntryDialog(QWidget* parent, const QString& title = QStringLiteral("Entry"),
                         const std::optional<MonthEntry>& entry = std::nullopt);

    /// Set when the user saves; absent when the form was cancelled.
    std::optional<EntryFormResult> result;

protected:
    void _save() override;

private:
    QLineEdit* _name = nullptr;
    QLineEdit* _amount = nullptr;
    QLineEdit* _day = nullptr;
    QComboBox* _category = nullptr;
};

/// Asks for the amount actually paid when an entry is marked paid.
class MarkPaidDialog : public FormDialog {
    Q_OBJECT
public:
    MarkPaidDialog(QWidget* parent, const MonthEntry& entry);

    /// The amount paid (zero included) when confirmed; absent when cancelled.
    std::optional<double> result;

protected:
    void _save() override;

private:
    QLineEdit* _paid = nullptr;
};

} // namespace paylune
