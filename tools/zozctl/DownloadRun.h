#pragma once

// One download driven from the command line: the download screens' own
// state machine over the synchronous client, with the terminal's bar and
// Ctrl-C as the Abort button. download runs one; update runs one per part.

#include <optional>
#include <string>

#include <signal.h>

#include "Context.h"
#include "software/DownloadFlow.h"

namespace zozctl {

// While it lives, Ctrl-C sets the context's interruption flag instead of
// ending the process (only when the context catches SIGINT: the real
// process). Scopes may nest; each gives back what it found.
class SigintScope {
public:
    explicit SigintScope(Context& ctx);
    ~SigintScope();
    SigintScope(const SigintScope&) = delete;
    SigintScope& operator=(const SigintScope&) = delete;

private:
    bool mActive;
    std::atomic<bool>* mPreviousTarget = nullptr;
    struct sigaction mOld {};
};

// How one download ended.
struct DownloadOutcome {
    ZOZ::DownloadFlow::End end = ZOZ::DownloadFlow::End::None;
    bool prepared = false;       // false: the set could not be made ready (message given)
    std::optional<Answer> last;  // the last answer of the link
    uint16_t setCrc = 0;         // CRC of the set as it was parsed for the download
    uint32_t bytes = 0, bytesMax = 0;
    std::string status;
    bool boundPassed = false;  // the link stopped reporting (already said, link stopped)
    bool interrupted = false;  // Ctrl-C came while it ran, aborted or not
};

// Prepares the checked set of `kind` (its files named in the image record
// by zDownloadFileCheck) and downloads it into `unit`. `prefix` goes before
// every progress line ("part 1 of 2  "). A completed download leaves the link
// released. Nothing is printed about the ending: the caller says it.
DownloadOutcome DriveDownload(Context& ctx, int32_t unit, int kind, const std::string& prefix);

// The exit status and message of a download that neither completed nor was
// aborted.
int DownloadFailure(Context& ctx, const DownloadOutcome& o);

}  // namespace zozctl
