#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QWidget;

namespace paylune {

/// One window per data folder: a lock file in the folder, and a local socket named after the folder
/// through which a later start asks the running window to come to the front. The socket is a plain
/// Unix-domain socket in the temporary folder, so the program needs no network module for it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Lock {
        taken,          ///< this process holds the folder's lock
        held_elsewhere, ///< a running process holds it
        unavailable,    ///< no lock could be made (see lock_error)
    };

    explicit SingleInstance(const QString& data_folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the folder's lock, creating the folder when missing. A lock left by a process that has
    /// ended is taken over.
    Lock lock();
    /// Takes the lock and, once taken, listens for later starts on the folder.
    Lock start();
    /// Listens for later starts on the folder; for the holder of the lock, once the application exists.
    void listen();
    /// Asks the process holding the lock to bring its window to the front; false when it does not
    /// answer within the time.
    bool ask_running_to_raise(int timeout_ms = 3000);
    /// Why the lock could not be made.
    QString lock_error() const;

signals:
    /// A later start on the same folder asked for the window.
    void raise_requested();

private:
    bool _take_over_unreadable_lock();
    void _serve_pending();

    QString _folder;
    QLockFile _lock;
    int _listener = -1;
    QString _socket_path;
};

/// The lock file of a data folder: "paylune.lock" in it.
QString lock_file_path(const QString& data_folder);
/// The local socket's name for a data folder: one name per folder, wherever it is reached from.
QString server_name_for(const QString& data_folder);
/// Where that socket is: the name in the temporary folder.
QString server_path_for(const QString& data_folder);
/// Shows the window, no longer minimised, raised above the others and active.
void bring_to_front(QWidget& window);

} // namespace paylune
