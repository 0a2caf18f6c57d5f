// Long backup steps on a worker thread while the window stays alive: what a
// BackupHost adapter over the program's frame uses for runLong.
#pragma once

#include <functional>

namespace backup {

// Runs `job` on a worker thread and processes the window's events until it
// ends; an exception in the job counts as false. Call on the GUI thread.
bool runOnWorker(const std::function<bool()> &job);

// Runs `call` on the GUI thread: at once when called there, else queued (a
// progress update from the worker).
void onGuiThread(const std::function<void()> &call);

} // namespace backup
