#include "first_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

namespace paylune {
namespace {

constexpr int UNPAINTED_WINDOW_WAIT_MS = 1000;

/// Watches the window for its first paint and runs the action once, from the event loop, after it.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget& window, std::function<void()> action)
        : QObject(&window), _window(&window), _action(std::move(action)) {
        window.installEventFilter(this);
        QTimer::singleShot(UNPAINTED_WINDOW_WAIT_MS, this, &FirstFrameWatch::run);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The paint is still to come when the filter sees it: the action is queued behind it and its
        // flush to the screen.
        if (watched == _window && event->type() == QEvent::Paint && !_queued) {
            _queued = true;
            QTimer::singleShot(0, this, &FirstFrameWatch::run);
        }
        return false;
    }

private:
    void run() {
        if (!_action) return;
        _window->removeEventFilter(this);
        std::exchange(_action, {})();
        deleteLater();
    }

    QWidget* _window;
    std::function<void()> _action;
    bool _queued = false;
};

} // namespace

void after_first_frame(QWidget& window, std::function<void()> action) {
    new FirstFrameWatch(window, std::move(action));
}

} // namespace paylune
