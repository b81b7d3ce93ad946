#include "single_instance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <iostream>

namespace paylune {
namespace {

constexpr QByteArrayView RAISE_REQUEST = "raise";
// A lock file whose content names no process (cut short by a crash or a power cut) is a leftover once
// it is this old; a younger one may be another start still writing it.
constexpr qint64 UNREADABLE_LOCK_AGE_MS = 10'000;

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

SingleInstance::~SingleInstance() = default;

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
    if (outcome == Lock::taken) _listen();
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

void SingleInstance::_listen() {
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = server_name_for(_folder);
    // This process holds the folder's lock, so a socket of that name is left over from a run that ended.
    QLocalServer::removeServer(name);
    if (!_server->listen(name)) {
        std::cerr << "Paylune: later starts cannot reach this window: "
                  << _server->errorString().toStdString() << std::endl;
        return;
    }
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_serve_pending);
}

void SingleInstance::_serve_pending() {
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _read_request(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        _read_request(socket);
    }
}

void SingleInstance::_read_request(QLocalSocket* socket) {
    while (socket->canReadLine())
        if (socket->readLine().trimmed() == RAISE_REQUEST) emit raise_requested();
}

bool SingleInstance::ask_running_to_raise(int timeout_ms) {
    const QString name = server_name_for(_folder);
    QElapsedTimer clock;
    clock.start();
    // The running window listens just after taking the lock: a start in between retries for a moment.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            const bool sent = socket.write(RAISE_REQUEST.toByteArray() + '\n') > 0 &&
                              (socket.waitForBytesWritten(1000) || socket.bytesToWrite() == 0);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
            if (sent) return true;
        }
        if (clock.elapsed() >= timeout_ms) return false;
        QThread::msleep(50);
    }
}

} // namespace paylune
