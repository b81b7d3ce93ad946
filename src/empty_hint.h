#pragma once
// A line of muted text over an empty table, saying what to do first; a click on it does that.

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QTreeWidget;

namespace paylune {

/// Shown inside the table's viewport while the table has no rows, so nothing around it moves.
class EmptyTableHint : public QObject {
    Q_OBJECT
public:
    /// The hint label gets object_name; on_click runs when the user clicks the text.
    EmptyTableHint(QTreeWidget* tree, const QString& text, const QString& object_name,
                   std::function<void()> on_click);

    bool eventFilter(QObject* watched, QEvent* event) override;

    /// While alive, the table's hint stays as it is as the rows are cleared and added again; at the
    /// end it follows the rows once. Showing and hiding it in between would only repaint the table.
    class Refill {
    public:
        explicit Refill(QTreeWidget* tree);
        ~Refill();
        Refill(const Refill&) = delete;
        Refill& operator=(const Refill&) = delete;

    private:
        EmptyTableHint* _hint;
    };

private:
    void _follow_rows();
    void _place();

    QTreeWidget* _tree;
    QLabel* _label;
    std::function<void()> _on_click;
    bool _held = false;
};

} // namespace paylune
