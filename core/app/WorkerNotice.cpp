/*
 * Writes a worker thread's notice to the status log, then posts an OK box that does not block the
 * worker.
 */
#include "core/app/WorkerNotice.h"

#include "core/status/StatusBoard.h"
#include "platform/MessageBox.h"

void PostWorkerNotice(std::string_view text, std::string_view caption) {
    g_statusBoard.StatusLog().WriteLine(text);
    platform::PostMessageNotice(text, caption, platform::MB_OK);
}
