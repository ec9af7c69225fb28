// A desktop logout or `kill` ends the program through its event loop, not in the middle of a step.
#pragma once

class QObject;

namespace quarvel::frame {

/**
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop: the handler that runs when
 * the signal comes (a results file being written, say) completes first.
 */
void quitOnTerminationSignals(QObject* owner);

} // namespace quarvel::frame
