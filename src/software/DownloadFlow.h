#pragma once

// One download of a software set into a unit, as a plain state machine: the
// three requests in order (start, information, data), the answers by result
// code, the byte count, the status texts and whether Abort is still allowed.
// The progress window and zozctl drive it the same way:
//   Initialize; Prepare; then, whenever NextRequest gives one, send it and
//   report the outcome with RequestSent; feed every answer to OnResponse
//   until Finished().
// Not thread-safe: the driver calls it from one thread (answers are copied
// off the link's thread first).

#include <cstdint>
#include <optional>
#include <string>

#include "link/ComParam.h"
#include "link/DownloadStore.h"
#include "software/CrcInfo.h"

namespace ZOZ {

inline constexpr const char* kDlConnecting = "Connecting...";
inline constexpr const char* kDlRomConnecting = "ROM Data Connecting...";
inline constexpr const char* kDlDownloading = "ROM Data Downloading...";
inline constexpr const char* kDlErasing = "Flash ROM Erasing...";
inline constexpr const char* kDlWriting = "Flash ROM Writing...";
inline constexpr const char* kDlCompleted = "Download completed.";
inline constexpr const char* kDlConfirmQuestion = "Are you sure you want to download software?";
inline constexpr const char* kDlAbortQuestion = "Abort download?";
inline constexpr const char* kDlAbortedMsg = "Download is Aborted.";
inline constexpr const char* kDlRestartMsg =
    "Reboot ZOZ-connected Sign System, and restart ZOZ for Sign.";

class DownloadFlow {
public:
    // How the download ended.
    enum class End {
        None,       // still running
        Completed,  // the unit reported "Download completed."
        Closed,     // an answer outside the download (no response, error, ...): back to the screen
        Failed,     // the set could not be prepared or a request was refused
        Aborted,    // the operator aborted
    };

    // Last request sent: 0 none, 1 start, 2 information, 9 data.
    enum : int32_t { kSentNone = 0, kSentStart = 1, kSentInfo = 2, kSentData = 9 };

    // Back to the start: "Connecting...", "0 / 0", nothing sent, Abort disabled.
    void Initialize();

    // Builds the image of the checked set (zCheckCRC) and cuts it into the
    // store's blocks (SetDownloadData). False, with End::Failed, when either
    // refuses; their messages have been shown.
    bool Prepare(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy,
                 Communication::tSOFT_DOWN_STORE& store, int FilePtn);

    // The request to send now, or nothing while an answer is awaited or the
    // download has ended. The record points into this object and the store:
    // send it before calling anything else here.
    std::optional<Communication::_tCOM_REQUEST_PARAM> NextRequest(
        int32_t cnct, Communication::tSOFT_DOWN_STORE& store);
    // Whether the request manager accepted it; a refusal ends with Failed.
    void RequestSent(bool accepted);

    // One answer (its data copied off the link's thread).
    void OnResponse(int32_t iResult, const uint8_t* data, int32_t len,
                    const Communication::tSOFT_DOWN_STORE& store);

    // The operator asks to abort: true (and End::Aborted) while Abort is
    // allowed, after which the caller aborts the running request; false when
    // the count has passed the abort point or the download has ended.
    bool Abort();

    bool AbortAllowed() const { return mAbortEnabled && mEnd == End::None && !mCompleted; }
    // The count has passed the abort point: Abort stays refused until the end.
    bool PastAbortPoint() const { return mBytes > mAbortPoint; }
    bool Finished() const { return mEnd != End::None; }
    End Ending() const { return mEnd; }
    bool AwaitingAnswer() const { return mDownloading; }
    int32_t LastSent() const { return mSent; }

    const std::string& Status() const { return mStatus; }
    uint32_t Bytes() const { return mBytes; }
    uint32_t BytesMax() const { return mBytesMax; }
    uint32_t AbortPoint() const { return mAbortPoint; }
    // Progress shown on the bar: the count, at most bytesMax.
    uint32_t ProgressValue() const { return mBytes < mBytesMax ? mBytes : mBytesMax; }
    // "{0} / {1}".
    std::string ValueText() const;

private:
    std::string mStatus = kDlConnecting;
    uint32_t mBytes = 0;
    uint32_t mBytesMax = 0;
    uint32_t mAbortPoint = 0;
    bool mAbortEnabled = false;
    bool mCompleted = false;
    bool mDownloading = false;  // an answer to a download request is awaited
    int32_t mSent = kSentNone;
    End mEnd = End::None;
    uint8_t mInfoCopy[8] = {};
    Communication::tSOFT_DOWN_ZOZ_INFO mZozInfo;
};

}  // namespace ZOZ
