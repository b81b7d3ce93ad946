#pragma once

#include <QFrame>

namespace paylune {

// Placeholder until the screen is built.
class DashboardView : public QFrame {
    Q_OBJECT
public:
    explicit DashboardView(QWidget* parent = nullptr) : QFrame(parent) {}
    void _load() {}
};

} // namespace paylune
