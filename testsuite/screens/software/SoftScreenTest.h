#pragma once

// Shared pieces of the software-screen tests: a scratch folder with a
// software store, the scripted dialogs (also for the plain code's messages),
// the window stand-in, software sets of every kind, and answer frames.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "platform/Message.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScriptedDialogs.h"
#include "software/SoftTestUtil.h"
#include "software/zSoftImage.h"

// Readable lists and texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace softscreentest {

namespace fs = std::filesystem;

// Runs the event loop until `done` holds or `boundMs` passed; returns done().
inline bool WaitUntil(const std::function<bool()>& done, int boundMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The rows of a list box.
inline QStringList Rows(const QWidget* screen, const char* list) {
    QStringList rows;
    const auto* box = screen->findChild<QListWidget*>(list);
    for (int i = 0; box && i < box->count(); ++i)
        rows << box->item(i)->text();
    return rows;
}

template <class T = QAbstractButton>
T* Find(const QWidget* screen, const char* name) {
    T* w = screen->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline QString Text(const QWidget* screen, const char* name) {
    if (auto* edit = screen->findChild<QLineEdit*>(name)) return edit->text();
    if (auto* label = screen->findChild<QLabel*>(name)) return label->text();
    ADD_FAILURE() << "no text control " << name;
    return {};
}

// An answer frame from STX: COM at offset 8, data from offset 9.
inline std::vector<uint8_t> Answer(uint8_t com, std::vector<uint8_t> data, uint8_t em = 0x31) {
    std::vector<uint8_t> f = {0x02, 0x00, 0x00, 0x80, 0x80, 0x01, 0x01, em, com};
    f.reserve(f.size() + data.size() + 2);
    f.insert(f.end(), data.begin(), data.end());
    // LEN counts NODE, EM, COM and the data, as in every frame the link hands on.
    f[1] = static_cast<uint8_t>((data.size() + 3) >> 8);
    f[2] = static_cast<uint8_t>(data.size() + 3);
    f.push_back(0x03);
    uint8_t bcc = 0;
    for (uint8_t b : f)
        bcc ^= b;
    f.push_back(bcc);
    return f;
}

// S-records of `data` from `addr` on, 32 bytes a record.
inline std::string SRecords(char type, uint32_t addr, const std::vector<uint8_t>& data) {
    std::string text = "S00600004844521B\n";
    for (size_t at = 0; at < data.size(); at += 32) {
        std::vector<uint8_t> rec(data.begin() + static_cast<long>(at),
                                 data.begin() + static_cast<long>(std::min(at + 32, data.size())));
        text += softtest::SRec(type, addr + static_cast<uint32_t>(at), rec) + "\n";
    }
    return text + "S9030000FC\n";
}

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zoz-swscr-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = (dir / "store").string();
        // The window makes the store root at start.
        fs::create_directories(store);
        host.App().stConfig.strOpenFile = store;
        oldHandler = platform::SetMessageHandler({});
        platform::ui::InstallMessageHandler();
    }
    void TearDown() override {
        platform::SetMessageHandler(oldHandler);
        std::error_code ec;
        if (!std::getenv("ZOZ_KEEP_TEST_FILES")) fs::remove_all(dir, ec);
    }

    // Writes `text` to <dir>/<rel>, creating folders; returns the full name.
    std::string Write(const std::string& rel, const std::string& text) {
        fs::path p = dir / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string Path(const std::string& rel) const { return (dir / rel).string(); }

    // A complete set of kind `FilePtn` in <dir>/<rel> with `bytes` data bytes
    // (the application kind gets its second file too). Returns the folder.
    std::string WriteSet(const std::string& rel, int FilePtn, size_t bytes = 300,
                         uint32_t seed = 1) {
        const std::vector<uint8_t> data = softtest::RandomBytes(bytes, seed);
        switch (FilePtn) {
            case 1: {
                Write(rel + "/qm37app.mot", SRecords('2', 0x200000, data));
                std::string nri;
                const std::vector<uint8_t> sn = softtest::RandomBytes(64, seed + 1);
                for (size_t at = 0; at < sn.size(); at += 16)
                    nri += softtest::IhexRec(
                               static_cast<uint16_t>(at),
                               std::vector<uint8_t>(sn.begin() + static_cast<long>(at),
                                                    sn.begin() + static_cast<long>(at + 16))) +
                           "\n";
                Write(rel + "/ORVA_SN.NRI", nri + ":00000001FF\n");
                break;
            }
            case 2:
                Write(rel + "/QM37Boot.mot", SRecords('1', 0, data));
                break;
            case 3:
                Write(rel + "/FONT.mot", SRecords('1', 0, data));
                break;
            case 4:
                Write(rel + "/SDS.mot", SRecords('1', 0, data));
                break;
            case 5:
                Write(rel + "/EDS.mot", SRecords('1', 0, data));
                break;
        }
        return Path(rel);
    }
    // The CRC that the set in `folder` gives.
    uint16_t SetCrc(const std::string& folder, int FilePtn) {
        auto info = std::make_unique<ZOZ::_tCRC_INFO>();
        std::atomic<int32_t> busy{0};
        EXPECT_EQ(ZOZ::zDownloadFileCheck(*info, folder, 1, FilePtn), 1);
        EXPECT_EQ(ZOZ::zCheckCRC(*info, busy, FilePtn), 1);
        return info->wCRC;
    }

    fs::path dir;
    std::string store;
    platform::ui::ScriptedDialogs dialogs;
    screentest::FakeHost host;
    platform::MessageHandler oldHandler;
};

}  // namespace softscreentest
