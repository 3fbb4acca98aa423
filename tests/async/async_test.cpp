// The shared coroutine helpers: the serial queue, detached tasks and dialog answers.
#include "async/detached.h"
#include "async/dialog_answer.h"
#include "async/serial_queue.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace zentile;
using namespace std::chrono_literals;

namespace {

// Namespace scope because Qt takes the message handler as a plain function pointer, which cannot
// carry a list of its own.
QStringList s_logged;
// While installed it replaces the previous handler without calling it, so recorded messages do not
// also reach the test output.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_logged.append(message);
}

// Collects what the log receives while it lives.
struct LogCapture
{
    // The list is cleared here and not in the destructor, so entries of an earlier test or data
    // row cannot count for this one.
    LogCapture()
        : previous(qInstallMessageHandler(recordMessage))
    {
        s_logged.clear();
    }
    // Puts the earlier handler back even when a failed check returns from the test early.
    ~LogCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// A job that records its start and end around a wait of `wait`, then fails if asked.
QCoro::Task<> recordedJob(std::shared_ptr<QStringList> trace, QString name, std::chrono::milliseconds wait, bool fails)
{
    // A QCoro task runs at once up to its first suspension, so this entry appears as soon as the
    // job is called, without the event loop.
    trace->append(name + QStringLiteral(" start"));
    if (wait.count() > 0)
        co_await QCoro::sleepFor(wait);
    // Recorded before the failure, so a failing job leaves the same trace as one that succeeds and
    // both data rows can expect one order.
    trace->append(name + QStringLiteral(" end"));
    if (fails)
        throw std::runtime_error(name.toStdString() + " broke");
}

// Takes its arguments by value: the coroutine frame keeps its own copies, while references could
// dangle once the job has suspended.
QCoro::Task<int> valueJob(std::shared_ptr<QStringList> trace, QString name, int value)
{
    co_await recordedJob(trace, name, 5ms, false);
    co_return value;
}

// Held by shared_ptr in the tests, so a task that ends after the test function has returned still
// writes to live memory.
struct Outcome
{
    bool done = false;
    int value = 0;
    QString error;
};

// Turns a task into a record the test can poll. The callers drop the returned task; the coroutine
// runs on and keeps its share of `out` until it ends.
QCoro::Task<> capture(QCoro::Task<int> task, std::shared_ptr<Outcome> out)
{
    try {
        out->value = co_await std::move(task);
    } catch (const std::exception &e) {
        out->error = QString::fromUtf8(e.what());
    }
    // Set last on both paths, so a poll that sees `done` can read the value or the error.
    out->done = true;
}

QCoro::Task<> failing(QString message)
{
    // Suspends first, so the failure comes up later from the event loop and not inside the call
    // that starts the task.
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error(message.toStdString());
}

} // namespace

// Stands for a QDialog: something with a finished(int) signal.
class FakeDialog : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished(int result);
};

class AsyncTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queueRunsJobsOneAtATimeInOrder_data();
    void queueRunsJobsOneAtATimeInOrder();
    void queueRunReturnsValueAndFailure();
    void queuedJobsOutliveTheQueue();
    void detachedFailureIsLogged();
    void dialogAnswer_data();
    void dialogAnswer();
};

void AsyncTest::queueRunsJobsOneAtATimeInOrder_data()
{
    QTest::addColumn<bool>("firstFails");
    QTest::newRow("all succeed") << false;
    QTest::newRow("a failing job does not stop the queue") << true;
}

void AsyncTest::queueRunsJobsOneAtATimeInOrder()
{
    QFETCH(bool, firstFails);
    LogCapture log;
    auto trace = std::make_shared<QStringList>();
    async::SerialQueue queue;
    // The waits shrink from 20 ms to 1 ms to 0 ms. If the jobs overlapped, c would end first and
    // the trace would come out in another order.
    queue.post([trace, firstFails] { return recordedJob(trace, QStringLiteral("a"), 20ms, firstFails); },
               QStringLiteral("job a"));
    queue.post([trace] { return recordedJob(trace, QStringLiteral("b"), 1ms, false); });
    queue.post([trace] { return recordedJob(trace, QStringLiteral("c"), 0ms, false); });
    // Job a is still in its 20 ms sleep here, because the event loop has not run since the posts.
    QVERIFY(!queue.isIdle());
    QTRY_VERIFY(queue.isIdle());
    QCOMPARE(*trace, (QStringList{"a start", "a end", "b start", "b end", "c start", "c end"}));
    // The log line joins the label given to post() with the exception text: "job a" and "a broke".
    QCOMPARE(s_logged.filter(QStringLiteral("job a failed: a broke")).size(), firstFails ? 1 : 0);
}

void AsyncTest::queueRunReturnsValueAndFailure()
{
    auto trace = std::make_shared<QStringList>();
    async::SerialQueue queue;
    queue.post([trace] { return recordedJob(trace, QStringLiteral("slow"), 30ms, false); });
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    capture(queue.run<int>([trace] { return valueJob(trace, QStringLiteral("value"), 42); }), first);
    // This lambda has no co_await or co_return, so it is an ordinary function that throws before
    // any task exists. run() must still hand that failure to the awaiting side.
    capture(queue.run<int>([]() -> QCoro::Task<int> { throw std::runtime_error("refused"); }), second);
    QTRY_VERIFY(first->done && second->done);
    QCOMPARE(first->value, 42);
    QCOMPARE(second->error, QStringLiteral("refused"));
    // The value job waited for the slow one.
    QCOMPARE(*trace, (QStringList{"slow start", "slow end", "value start", "value end"}));
}

void AsyncTest::queuedJobsOutliveTheQueue()
{
    auto trace = std::make_shared<QStringList>();
    {
        async::SerialQueue queue;
        queue.post([trace] { return recordedJob(trace, QStringLiteral("a"), 10ms, false); });
        // Still waiting in the queue when the scope ends, since job a sleeps for 10 ms.
        queue.post([trace] { return recordedJob(trace, QStringLiteral("release"), 0ms, false); });
    }
    // Two entries for each of the two jobs. Reaching 4 shows that the waiting job also ran after
    // the queue object was gone.
    QTRY_COMPARE(trace->size(), 4);
    QCOMPARE(trace->last(), QStringLiteral("release end"));
}

void AsyncTest::detachedFailureIsLogged()
{
    LogCapture log;
    async::startDetached(failing(QStringLiteral("no port")), QStringLiteral("start of the link server"));
    // Compares the whole log, so an additional message would fail the test as well as a missing
    // one.
    QTRY_COMPARE(s_logged, QStringList{"[Zentile Studio] start of the link server failed: no port"});
}

void AsyncTest::dialogAnswer_data()
{
    QTest::addColumn<QString>("ending"); // "accept", "reject" or "destroy"
    QTest::addColumn<int>("answer");
    QTest::newRow("accepted") << QStringLiteral("accept") << 1;
    QTest::newRow("rejected") << QStringLiteral("reject") << 0;
    QTest::newRow("destroyed before answering counts as rejected") << QStringLiteral("destroy") << 0;
}

void AsyncTest::dialogAnswer()
{
    QFETCH(QString, ending);
    QFETCH(int, answer);
    auto *dialog = new FakeDialog;
    auto out = std::make_shared<Outcome>();
    // Neither of the possible answers, so the final comparison cannot pass on a value that was not
    // written.
    out->value = -1;
    // Must come before the dialog ends: the coroutine has to be waiting when the signal is
    // emitted, as a signal is not repeated for late listeners.
    capture(async::dialogAnswer(dialog), out);
    QVERIFY(!out->done);
    if (ending == QLatin1String("destroy")) {
        // Ends the dialog without finished(), so the destruction itself has to resume the waiting
        // coroutine.
        delete dialog;
    } else {
        Q_EMIT dialog->finished(ending == QLatin1String("accept") ? 1 : 0);
        // The deletion runs later in the event loop, after finished() has given the answer. The
        // destruction that follows must not turn an accepted dialog into a rejected one.
        dialog->deleteLater(); // as a dialog that deletes itself on close
    }
    QTRY_VERIFY(out->done);
    QCOMPARE(out->value, answer);
}

// The sleeps and the deferred deletion need an event loop, so a core application is created,
// though no GUI.
QTEST_GUILESS_MAIN(AsyncTest)
#include "async_test.moc"
