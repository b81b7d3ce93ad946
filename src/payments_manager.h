#pragma once

#include <QFrame>

namespace paylune {

// Placeholder until the screen is built.
class PaymentsManagerView : public QFrame {
    Q_OBJECT
public:
    explicit PaymentsManagerView(QWidget* parent = nullptr) : QFrame(parent) {}
    void _load() {}
};

} // namespace paylune
