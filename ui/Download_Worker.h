#pragma once

#include "device/Depth_download.h"

#include <QObject>

#include <atomic>
#include <memory>

class QThread;

// Runs the download from the instrument on a thread of its own, so that the window's thread
// never waits for a transfer. Progress and the end reach the window as queued signals; the
// components read are handed over on the window's thread once the thread has ended.
class Download_Worker : public QObject {
    Q_OBJECT
public:
    explicit Download_Worker(Instrument_Link &link);
    // A download still running is stopped and waited for (after its transfer in flight), so the
    // thread never outlives the worker or the link.
    ~Download_Worker() override;

    Download_Worker(const Download_Worker &) = delete;
    Download_Worker &operator=(const Download_Worker &) = delete;

    // Starts a download; false, and nothing happens, while one is running.
    bool Start();
    // Asks the running download to end after the transfer in flight.
    void Stop();
    // From Start until Finished has been emitted.
    bool Is_Running() const { return Running; }

    // The outcome of the last download, and the components it read (handed over once).
    const Download_Outcome &Outcome() const { return Result; }
    Download_Batch Take_Batch() { return std::move(Batch); }

signals:
    // The latest progress; steps that come faster than the window takes them are told as one.
    void Progress(unsigned done, unsigned announced);
    // The download's thread has ended.
    void Finished();

private:
    void Post_Progress(unsigned done, unsigned announced); // on the download's thread
    void Tell_Progress();
    void Thread_Ended();

    Instrument_Link &Link;
    std::unique_ptr<QThread> Thread;
    bool Running = false;
    // Written by the download's thread, read on the window's thread once that thread has ended.
    Download_Outcome Result;
    Download_Batch Batch;
    std::atomic<unsigned> Done{0};
    std::atomic<unsigned> Announced{0};
    std::atomic<bool> Progress_Posted{false};
};
