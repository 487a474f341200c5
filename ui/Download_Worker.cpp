/*
 * Runs Download_Records on a second thread and brings its progress and end back to the worker's
 * own thread through queued calls. Result and Batch belong to the download's thread from Start
 * until Thread_Ended has waited for it.
 */
#include "ui/Download_Worker.h"

#include <QThread>

Download_Worker::Download_Worker(Instrument_Link &link) : Link(link) {}

Download_Worker::~Download_Worker()
{
    if (!Thread)
        return;
    Link.Request_Stop();
    Thread->wait();
}

bool Download_Worker::Start()
{
    if (Running)
        return false;
    Running = true;
    Result = {};
    Batch.clear();
    // Cleared before the thread starts: a stop left from the last download would end this one, and
    // clearing later could wipe out a new request.
    Link.Clear_Stop();
    Thread.reset(QThread::create([this] {
        Result = Download_Records(Link, Batch, [this](unsigned done, unsigned announced) {
            Post_Progress(done, announced);
        });
    }));
    Thread->setObjectName(QStringLiteral("Download"));
    connect(Thread.get(), &QThread::finished, this, &Download_Worker::Thread_Ended, Qt::QueuedConnection);
    Thread->start();
    return true;
}

void Download_Worker::Stop()
{
    if (Running)
        Link.Request_Stop();
}

// At most one progress event waits in the window's queue; it carries the latest values.
void Download_Worker::Post_Progress(unsigned done, unsigned announced)
{
    Done.store(done);
    Announced.store(announced);
    if (!Progress_Posted.exchange(true))
        QMetaObject::invokeMethod(this, &Download_Worker::Tell_Progress, Qt::QueuedConnection);
}

void Download_Worker::Tell_Progress()
{
    // Cleared before the values are read, so a step arriving in between posts another event.
    Progress_Posted.store(false);
    if (Running)
        emit Progress(Done.load(), Announced.load());
}

void Download_Worker::Thread_Ended()
{
    Thread->wait(); // returns at once; it orders the thread's writes before our reads
    Thread.reset();
    // Reset before the signal, so a slot of Finished can call Start again.
    Running = false;
    emit Finished();
}
