#pragma once
// A label for a long plain text that is shaped once per text: the history's month detail.

#include <QLabel>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace paylune {

/// Shows a plain, unwrapped text as QLabel draws it, pixel for pixel, but lays it out once when the text
/// is set: QLabel shapes its whole text again for every size the layouts ask about and for every paint,
/// and each shaping of a line with a colour emoji decodes the emoji's bitmap. The last few texts shown
/// are kept laid out, so going back to one shapes nothing. With word wrap on it is a plain QLabel.
class LaidOutLabel : public QLabel {
public:
    explicit LaidOutLabel(QWidget* parent = nullptr);

    /// Sets the text, laid out at once in the label's font.
    void set_laid_out_text(const QString& text);
    /// The widest line's advance in whole pixels, trailing spaces included, as QFontMetrics measures it.
    int widest_line() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid {
        QString text;
        std::unique_ptr<QTextLayout> layout;
        QSizeF size;
        int widest = 0;
    };

    bool _draws_itself() const;
    const Laid& _laid() const;
    Laid _lay_out(const QString& text) const;

    // The texts laid out, the latest last; cleared when the font changes.
    mutable std::vector<Laid> _kept;
};

} // namespace paylune
