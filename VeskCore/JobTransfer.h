#pragma once

// What the job runners share: the rule for repeating a failed request, the check of the part plan
// a job came back with, and sending a local file to a job part by part.

#include "Base/Async.h"
#include "ServiceClient/VeskError.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

class VeskService;

namespace JobTransfer {

// How a runner waits, before a retry or between polls. It must throw Async::Cancelled when the
// token stops.
using Sleep = std::function<QCoro::Task<void>(std::chrono::milliseconds, std::stop_token)>;

// Sleeps on the steady clock.
Sleep steadySleep();

// A failure worth another try: the service answered with a status of 500 or more, or could not
// be reached.
bool isTransient(const VeskError &error);

// The pause before repeat number `repeat`, counting from 0: 1 s, 2 s, 4 s, …
std::chrono::milliseconds pauseBefore(int repeat);

// Sends the request that `makeRequest()` starts and, while it fails transiently, sends it again
// after a growing pause, at most `retries` more times. Any other failure, the last transient one
// and a failure of the sleep (cancellation) are thrown. `makeRequest` must not be a coroutine
// itself: it returns the service call's task.
template <typename MakeRequest>
auto withRetries(MakeRequest makeRequest, int retries, Sleep sleep, std::stop_token token)
    -> QCoro::Task<typename std::invoke_result_t<MakeRequest &>::value_type>
{
    using T = typename std::invoke_result_t<MakeRequest &>::value_type;
    for (int repeat = 0;; ++repeat) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await makeRequest();
                co_return;
            } else {
                T value = co_await makeRequest();
                co_return value;
            }
        } catch (const VeskError &error) {
            if (!isTransient(error) || repeat >= retries)
                throw;
        }
        co_await sleep(pauseBefore(repeat), token);
    }
}

// Refuses a part plan that cannot be followed: a negative count, or parts to send of a size that
// is not between 1 byte and maxPartBytes. Throws VeskError::badResponse.
void checkUploadPlan(qint64 parts, qint64 partSize);
// Refuses a negative number of parts to fetch. Throws VeskError::badResponse.
void checkPartCount(qint64 parts);

// A file name from the service reduced to its last path component, or nothing when what is left
// is empty, ".", "..", or holds a NUL, a control character or a line or paragraph separator.
std::optional<QString> safeFileName(const QString &name);

// Percent of `done` parts out of `total`, to the nearest whole number, halves away from zero.
qint64 percentDone(qint64 done, qint64 total);

// Sends the file at `path` to the job in `parts` parts of `partSize` bytes: part i holds up to
// `partSize` bytes from offset i × partSize (empty past the end of the file). Each part is read off
// the calling thread, sent under the retry rule and released before the next; `afterPart` is
// called with the index of each accepted part. The file is closed in every case; a failure to
// open or read it is thrown as Files::FileError.
QCoro::Task<void> uploadFile(std::shared_ptr<VeskService> service, QString jobId, QString path, qint64 parts,
                             qint64 partSize, int retries, Sleep sleep, std::function<void(qint64)> afterPart,
                             std::stop_token token);

} // namespace JobTransfer
