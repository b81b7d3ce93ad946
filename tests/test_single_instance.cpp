// One window per data folder, seen from the running window: a later start of the real program on the
// same folder asks it to come to the front (a minimised window comes back), and a lock file that
// names no process is taken over once it is old enough not to be another start still writing it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "single_instance.h"

using paylune::SingleInstance;

// Each test works in a temporary folder of its own, so no lock or store carries over from one test
// to the next. The running window is played by a SingleInstance in this process, while the later
// start is either the real program as a child process or a second SingleInstance on the same
// folder.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void a_later_start_brings_the_window_back_and_exits_0();
    void a_later_start_on_another_folder_opens_its_own_window();
    void an_unreadable_lock_is_taken_over_only_once_old();
    void the_socket_is_its_owners_alone_and_goes_with_the_window();
};

namespace {

// Returns at once, without waiting for the program to be up. The offscreen platform lets it open
// windows without a display; the rest of the environment is passed on as it is. The parent owns
// the process object.
QProcess* start_program(const QString& data_folder, QObject* parent) {
    auto* program = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program->setProcessEnvironment(environment);
    program->start(PAYLUNE_PROGRAM, {"--data-dir", data_folder});
    return program;
}

// Puts text where a lock holds a process id, then sets the file's age. The data folder must exist
// already, since opening the stream does not create it.
void write_unreadable_lock(const QString& data_folder, std::filesystem::file_time_type::duration age) {
    const std::filesystem::path lock = paylune::lock_file_path(data_folder).toStdString();
    std::ofstream(lock) << "not a process\n";
    // The stream was a temporary and is closed by now, so no late write can reset the time set
    // here.
    std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() - age);
}

} // namespace

void SingleInstanceTest::a_later_start_brings_the_window_back_and_exits_0() {
    QTemporaryDir scratch;
    const QString data = scratch.filePath("data");
    SingleInstance running(data);
    QCOMPARE(running.start(), SingleInstance::Lock::taken);
    QWidget window;
    window.setObjectName("window");
    window.showMinimized();
    QVERIFY(window.isMinimized());
    connect(&running, &SingleInstance::raise_requested, &window,
            [&window] { paylune::bring_to_front(window); });
    QSignalSpy asked(&running, &SingleInstance::raise_requested);

    QProcess* later = start_program(data, this);
    QVERIFY(later->waitForFinished(20000));
    QCOMPARE(later->exitStatus(), QProcess::NormalExit);
    QCOMPARE(later->exitCode(), 0);
    // waitForFinished blocks without running this thread's event loop, so the request may still be
    // waiting to be handled. wait() reports only signals that come while it waits, hence the look
    // at the count first.
    QVERIFY(asked.count() == 1 || asked.wait(5000));
    QCOMPARE(asked.count(), 1);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QVERIFY2(!QFile::exists(QDir(data).filePath("paylune.db")), "the later start opened the store");
}

void SingleInstanceTest::a_later_start_on_another_folder_opens_its_own_window() {
    QTemporaryDir scratch;
    SingleInstance running(scratch.filePath("one"));
    QCOMPARE(running.start(), SingleInstance::Lock::taken);
    QSignalSpy asked(&running, &SingleInstance::raise_requested);

    QProcess* other = start_program(scratch.filePath("two"), this);
    // A false result also comes from a program that never started, so the state is checked next.
    QVERIFY(!other->waitForFinished(3000));
    QCOMPARE(other->state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(scratch.filePath("two/paylune.db")), 10000);
    QCOMPARE(asked.count(), 0);
    other->kill();
    // kill() does not wait; the program must be gone before its folder is deleted.
    other->waitForFinished();
}

void SingleInstanceTest::an_unreadable_lock_is_taken_over_only_once_old() {
    QTemporaryDir scratch;
    const QString data = scratch.filePath("data");
    QDir().mkpath(data);

    write_unreadable_lock(data, std::chrono::seconds(1));
    QCOMPARE(SingleInstance(data).lock(), SingleInstance::Lock::held_elsewhere);

    write_unreadable_lock(data, std::chrono::minutes(5));
    SingleInstance next(data);
    // The old lock is replaced, and its first line must then be this process's id in decimal.
    QCOMPARE(next.start(), SingleInstance::Lock::taken);
    QFile lock(paylune::lock_file_path(data));
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QCOMPARE(lock.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
}

void SingleInstanceTest::the_socket_is_its_owners_alone_and_goes_with_the_window() {
    QTemporaryDir scratch;
    const QString data = scratch.filePath("data");
    const QString socket = paylune::server_path_for(data);
    {
        SingleInstance running(data);
        QCOMPARE(running.start(), SingleInstance::Lock::taken);
        const std::filesystem::file_status status = std::filesystem::status(socket.toStdString());
        QCOMPARE(status.type(), std::filesystem::file_type::socket);
        using std::filesystem::perms;
        // Keeps only the bits of group and others: 0700 leaves nothing, while 0750 would leave 050
        // and fail.
        QCOMPARE(status.permissions() & (perms::group_all | perms::others_all), perms::none);
        QVERIFY(SingleInstance(data).ask_running_to_raise(2000));
    }
    // The inner block has ended, so the instance is destroyed and nobody is left to answer the
    // next request.
    QVERIFY2(!QFile::exists(socket), "the closed window left its socket behind");
    QVERIFY(!SingleInstance(data).ask_running_to_raise(200));
}

QTEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
