/*
 * Waits for a module to answer a ping and hold a connection, retrying until limitMs has passed;
 * every clock, network, log and pause action goes through the steps object.
 */
#include "module/reboot_wait.h"

namespace module
{

bool WaitForModule(const QString& address, const RebootWaitSteps& steps, int limitMs)
{
    const qint64 start = steps.nowMs();
    for (;;) {
        if (steps.ping(address) && (steps.isConnected() || steps.connect(address))) {
            steps.log(QStringLiteral("-ARX connecté, listage..."));
            return true;
        }
        steps.log(QStringLiteral("-ARX pas de réponse, attente..."));
        steps.closeSocket();
        // Checked on both sides of the pause, so a pause that crosses the limit ends the wait
        // without another ping.
        if (steps.nowMs() - start >= limitMs)
            return false;
        steps.pause(kRebootRetryPauseMs);
        if (steps.nowMs() - start >= limitMs)
            return false;
    }
}

} // namespace module
