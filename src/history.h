#pragma once

#include <QFrame>

namespace paylune {

// Placeholder until the screen is built.
class HistoryView : public QFrame {
    Q_OBJECT
public:
    explicit HistoryView(QWidget* parent = nullptr) : QFrame(parent) {}
    void _load() {}
};

} // namespace paylune
