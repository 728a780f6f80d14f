#pragma once

#include "platform/transcoder/Transcoder.h"

#include <QString>

// An end-of-task handler that keeps the first failure a task reports: its
// message, or the encoder's last error when it gives none.
TFFEncoder::TTerminateEvent KeepFirstFailure(bool &failed, QString &failure);

// Starts one task and lets events run until every started task has ended.
void RunTaskToEnd(TFFEncoder &encoder);
