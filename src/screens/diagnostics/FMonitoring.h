#pragma once

// The Unit-ID screen: the identity each of the five units reports about
// itself. The main window's poll asks the units while the screen is shown.

#include <cstdint>

#include "screens/FChildBaseForm.h"

class QLabel;
class QTableWidget;

namespace ZOZ::Communication {
struct _tCOM_RESPONSE_PARAM;
}

namespace ZOZ {

class ScreenHost;

class FMonitoring : public FChildBaseForm {
public:
    FMonitoring();
    explicit FMonitoring(ScreenHost* parent);

    // Asks unit `CNCTIO` for its I/O status; false when the link refused.
    bool SendIOStatusRequest(int32_t CNCTIO);
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    // Five rows with empty statuses: nothing stale after an interface failure.
    void AllDisConnect();

    // The status column of row 0-4.
    QString Status(int row) const;

    // The unit most recently asked.
    int32_t mIOCC = 0;

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    void SetStatus(int row, const QString& text);
    // Puts "Status" of the column heading over the second column.
    void AlignHeading();

    ScreenHost* mParent = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* listIO = nullptr;
};

}  // namespace ZOZ
