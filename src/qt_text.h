#pragma once
// The core's UTF-8 text as the screens show it.

#include <QString>

#include <string>

#include "money.h"

namespace paylune {

/// UTF-8 text from the core as a QString.
inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

/// An amount as money text, "£1,234.50".
inline QString money(double amount) {
    return q(money_text(amount));
}

} // namespace paylune
