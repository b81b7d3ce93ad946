#include "single_instance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

namespace paylune {
namespace {

constexpr QByteArrayView RAISE_REQUEST = "raise";
// A lock file whose content names no process (cut short by a crash or a power cut) is a leftover once
// it is this old; a younger one may be another start still writing it.
constexpr qint64 UNREADABLE_LOCK_AGE_MS = 10'000;
constexpr int LISTEN_BACKLOG = 50;

std::string system_error_text() {
    return std::strerror(errno);
}

/// The socket address of a path; nullopt when the path is too long for one.
std::optional<sockaddr_un> socket_address(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return address;
}

int bind_socket(int socket_fd, const sockaddr_un& address) {
    return ::bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

/// One later start's connection: reads its lines until it hangs up, then closes.
class Peer : public QObject {
public:
    Peer(int socket_fd, QObject* parent, std::function<void()> on_raise)
        : QObject(parent), _fd(socket_fd), _notifier(socket_fd, QSocketNotifier::Read, this),
          _on_raise(std::move(on_raise)) {
        connect(&_notifier, &QSocketNotifier::activated, this, &Peer::read_available);
    }
    ~Peer() override { ::close(_fd); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void read_available() {
        char chunk[256];
        while (true) {
            const ssize_t count = ::recv(_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (count > 0) {
                _partial.append(chunk, static_cast<qsizetype>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            const bool more_to_come = count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            take_lines();
            if (!more_to_come) finish();
            return;
        }
    }

private:
    void take_lines() {
        for (qsizetype end = _partial.indexOf('\n'); end >= 0; end = _partial.indexOf('\n')) {
            const QByteArray line = _partial.left(end).trimmed();
            _partial.remove(0, end + 1);
            if (line == RAISE_REQUEST) _on_raise();
        }
    }
    void finish() {
        _notifier.setEnabled(false);
        deleteLater();
    }

    int _fd;
    QSocketNotifier _notifier;
    std::function<void()> _on_raise;
    QByteArray _partial;
};

} // namespace

QString lock_file_path(const QString& data_folder) {
    return QDir(data_folder).filePath(QStringLiteral("paylune.lock"));
}

QString server_name_for(const QString& data_folder) {
    QFileInfo folder(data_folder);
    QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty()) canonical = folder.absoluteFilePath();
    QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("paylune-") + QString::fromLatin1(digest.left(24));
}

QString server_path_for(const QString& data_folder) {
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + server_name_for(data_folder);
}

void bring_to_front(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

SingleInstance::SingleInstance(const QString& data_folder, QObject* parent)
    : QObject(parent), _folder(data_folder), _lock(lock_file_path(data_folder)) {
    // The window holds the lock for as long as it is open: only a dead owner makes it stale, never age.
    _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (_listener < 0) return;
    ::close(_listener);
    ::unlink(QFile::encodeName(_socket_path).constData());
}

SingleInstance::Lock SingleInstance::lock() {
    QDir().mkpath(_folder);
    if (_lock.tryLock(0)) return Lock::taken;
    if (_lock.error() != QLockFile::LockFailedError) return Lock::unavailable;
    if (_take_over_unreadable_lock()) return Lock::taken;
    return Lock::held_elsewhere;
}

bool SingleInstance::_take_over_unreadable_lock() {
    qint64 pid = 0;
    QString host, application;
    if (_lock.getLockInfo(&pid, &host, &application)) return false;
    const QDateTime written = QFileInfo(_lock.fileName()).lastModified();
    if (!written.isValid() || written.msecsTo(QDateTime::currentDateTime()) < UNREADABLE_LOCK_AGE_MS)
        return false;
    return _lock.removeStaleLockFile() && _lock.tryLock(0);
}

SingleInstance::Lock SingleInstance::start() {
    Lock outcome = lock();
    if (outcome == Lock::taken) listen();
    return outcome;
}

QString SingleInstance::lock_error() const {
    switch (_lock.error()) {
    case QLockFile::NoError:
        return {};
    case QLockFile::LockFailedError:
        return QStringLiteral("another process holds %1").arg(_lock.fileName());
    case QLockFile::PermissionError:
        return QStringLiteral("no permission to create %1").arg(_lock.fileName());
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("cannot create %1").arg(_lock.fileName());
}

void SingleInstance::listen() {
    const QString path = server_path_for(_folder);
    const QByteArray encoded = QFile::encodeName(path);
    auto refuse = [](const std::string& why) {
        std::cerr << "Paylune: later starts cannot reach this window: " << why << std::endl;
    };
    const std::optional<sockaddr_un> address = socket_address(encoded);
    if (!address) return refuse("the socket path " + path.toStdString() + " is too long");
    // Made in a folder only this user can enter and moved into place once it is this user's alone, so
    // no other user can ever reach it.
    QByteArray staging = QFile::encodeName(QDir::cleanPath(QDir::tempPath())) + "/.paylune-XXXXXX";
    if (!::mkdtemp(staging.data()))
        return refuse("cannot create a folder in " + QDir::tempPath().toStdString());
    const QByteArray staged = staging + "/s";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const std::optional<sockaddr_un> staged_address = socket_address(staged);
    bool listening = listener >= 0 && staged_address && bind_socket(listener, *staged_address) == 0 &&
                     ::chmod(staged.constData(), S_IRWXU) == 0 && ::listen(listener, LISTEN_BACKLOG) == 0;
    std::string failure = listening ? std::string() : system_error_text();
    // This process holds the folder's lock, so a socket of that name is left over from a run that ended:
    // the rename replaces it.
    if (listening) {
        listening = ::rename(staged.constData(), encoded.constData()) == 0;
        if (!listening) failure = system_error_text();
    }
    ::unlink(staged.constData());
    ::rmdir(staging.constData());
    if (!listening) {
        if (listener >= 0) ::close(listener);
        return refuse(failure);
    }
    _listener = listener;
    _socket_path = path;
    auto* notifier = new QSocketNotifier(_listener, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::_serve_pending);
}

void SingleInstance::_serve_pending() {
    while (true) {
        const int peer = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        (new Peer(peer, this, [this] { emit raise_requested(); }))->read_available();
    }
}

namespace {

/// Sends one raise request to the socket at path; false when nothing listens there or it does not take it.
bool send_raise_request(const QByteArray& path) {
    const std::optional<sockaddr_un> address = socket_address(path);
    if (!address) return false;
    const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_fd < 0) return false;
    timeval limit{1, 0};
    ::setsockopt(socket_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    bool sent = ::connect(socket_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    const QByteArray request = RAISE_REQUEST.toByteArray() + '\n';
    qsizetype written = 0;
    while (sent && written < request.size()) {
        const ssize_t count = ::send(socket_fd, request.constData() + written,
                                     static_cast<std::size_t>(request.size() - written), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0)
            sent = false;
        else
            written += count;
    }
    ::close(socket_fd);
    return sent;
}

} // namespace

bool SingleInstance::ask_running_to_raise(int timeout_ms) {
    const QByteArray path = QFile::encodeName(server_path_for(_folder));
    QElapsedTimer clock;
    clock.start();
    // The running window listens just after taking the lock: a start in between retries for a moment.
    while (true) {
        if (send_raise_request(path)) return true;
        if (clock.elapsed() >= timeout_ms) return false;
        QThread::msleep(50);
    }
}

} // namespace paylune
