// The manual's pictures as the build made them: one per screen, each the
// whole window (or the whole dialog), each showing something of its own, all
// named by the manual right under their chapters and embedded in HELP.pdf.

#include <gtest/gtest.h>

#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Decides which size check a picture gets: the exact window size, or a smaller box.
enum class Shows { MainWindow, Dialog };

struct Shot {
    const char* name;
    Shows shows;
};

// Every screen of the window, and the modal windows the manual shows.
const Shot kShots[] = {
    {"mainmenu", Shows::MainWindow},    {"othermainte", Shows::MainWindow},
    {"otheradmin", Shows::MainWindow},  {"logmenu", Shows::MainWindow},
    {"historical", Shows::MainWindow},  {"logdownload", Shows::Dialog},
    {"selftest", Shows::MainWindow},    {"viewfile", Shows::MainWindow},
    {"testmenu", Shows::MainWindow},    {"visualtest", Shows::MainWindow},
    {"patterntest", Shows::MainWindow}, {"unitid", Shows::MainWindow},
    {"swversion", Shows::MainWindow},   {"swdownload", Shows::MainWindow},
    {"swdownload-zoz", Shows::MainWindow}, {"download", Shows::Dialog},
    {"addsoftware", Shows::MainWindow}, {"crc", Shows::MainWindow},
    {"about", Shows::Dialog},
};

// Each main-window picture must match this size exactly.
const QSize kWindowSize(1024, 768);

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing or unreadable file yields a null QImage, which the caller asserts against.
QImage Load(const char* name) {
    return QImage(QString::fromStdString((fs::path(ZOZ_SHOTS_DIR) / (std::string(name) + ".png")).string()));
}

// Samples every second pixel in each direction, a quarter of the image, and stops once `enough`
// colours are seen. The result is at most `enough`, and a single-colour image gives 1.
int DistinctColours(const QImage& image, int enough) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            seen.insert(image.pixel(x, y));
            if (int(seen.size()) >= enough) return enough;
        }
    return int(seen.size());
}

TEST(Shots, EveryScreenHasAWholeDistinctPicture) {
    std::map<QByteArray, std::string> byContent;
    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.name);
        const QImage image = Load(shot.name);
        ASSERT_FALSE(image.isNull()) << "no picture " << shot.name << ".png in " << ZOZ_SHOTS_DIR;
        // A dialog must be at least 150 by 80 and narrower and lower than the window, so a picture
        // of the whole screen fails here.
        if (shot.shows == Shows::MainWindow) {
            EXPECT_EQ(image.size(), kWindowSize) << "the whole main window";
        } else {
            EXPECT_GE(image.width(), 150);
            EXPECT_GE(image.height(), 80);
            EXPECT_LT(image.width(), kWindowSize.width());
            EXPECT_LT(image.height(), kWindowSize.height());
        }
        // Text, frames and buttons, not an empty or unpainted surface.
        EXPECT_GE(DistinctColours(image, 16), 16);
        // A screen that was never reached would repeat the picture before it.
        const QByteArray digest = QCryptographicHash::hash(
            QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()),
            QCryptographicHash::Sha256);
        // The digest covers the raw pixel buffer. When emplace finds an equal digest, it adds
        // nothing, and `at` points to the earlier shot with that content.
        auto [at, added] = byContent.emplace(digest, shot.name);
        EXPECT_TRUE(added) << shot.name << " shows the same as " << at->second;
    }
}

TEST(Shots, TheManualNamesEveryPictureUnderItsChapterAndNoOther) {
    const std::string manual = ReadAll(ZOZ_MANUAL);
    ASSERT_FALSE(manual.empty());
    // Group 1 is the alt text and group 2 the base name under shots/. Only names made of letters,
    // digits, "_" and "-" that end in .png match.
    const std::regex picture(R"(!\[([^\]]+)\]\(shots/([A-Za-z0-9_-]+)\.png\))");
    std::set<std::string> named;
    for (auto it = std::sregex_iterator(manual.begin(), manual.end(), picture);
         it != std::sregex_iterator(); ++it) {
        // insert returns false in .second when the name was already taken by an earlier picture.
        EXPECT_TRUE(named.insert((*it)[2].str()).second) << (*it)[2] << " named twice";
    }
    std::set<std::string> expected;
    for (const Shot& shot : kShots)
        expected.insert(shot.name);
    // Set equality checks both ways: every shot is named, and no name lies outside the list.
    EXPECT_EQ(named, expected);
    // Only .png files are checked; a picture in the folder that no shot lists fails.
    for (const auto& entry : fs::directory_iterator(ZOZ_SHOTS_DIR)) {
        if (entry.path().extension() != ".png") continue;
        EXPECT_TRUE(expected.count(entry.path().stem().string()))
            << entry.path() << " is in no chapter";
    }

    // Each screen's chapter opens with its picture.
    std::istringstream lines(manual);
    // Maps each chapter number to the first non-empty line after its "## N. " heading. While
    // chapter is 0, before any heading, no line is recorded.
    std::map<int, std::string> firstLine;
    int chapter = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch heading;
        if (std::regex_match(line, heading, std::regex(R"(## (\d+)\. .*)"))) {
            chapter = std::stoi(heading[1]);
            continue;
        }
        if (chapter && !line.empty() && !firstLine.count(chapter)) firstLine[chapter] = line;
    }
    // Only these chapters must open with a picture. Pictures such as logdownload, download and
    // swdownload-zoz only need to be named somewhere in the manual.
    const std::map<int, const char*> opening = {
        {3, "mainmenu"},    {4, "othermainte"},  {5, "otheradmin"},  {6, "logmenu"},
        {7, "historical"},  {8, "selftest"},     {9, "viewfile"},    {10, "testmenu"},
        {11, "visualtest"}, {12, "patterntest"}, {13, "unitid"},     {14, "swversion"},
        {15, "swdownload"}, {16, "addsoftware"}, {17, "crc"},        {20, "about"},
    };
    for (const auto& [number, name] : opening) {
        std::smatch m;
        ASSERT_TRUE(firstLine.count(number)) << "no chapter " << number;
        // regex_match needs the whole line to be the picture, so text before or after it on the
        // opening line fails.
        EXPECT_TRUE(std::regex_match(firstLine[number], m, picture) && m[2] == name)
            << "chapter " << number << " opens with: " << firstLine[number];
    }
}

TEST(Shots, TheManualPdfEmbedsEveryPicture) {
    const std::string pdf = ReadAll(ZOZ_HELP_PDF);
    // rfind from position 0 checks the prefix: the file must begin with %PDF.
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    size_t images = 0;
    // The search restarts one byte past each hit and counts the exact spelling "/Subtype /Image".
    for (size_t at = pdf.find("/Subtype /Image"); at != std::string::npos;
         at = pdf.find("/Subtype /Image", at + 1))
        ++images;
    // At least one image per shot is required, since the PDF may also hold images that are not
    // shots.
    EXPECT_GE(images, std::size(kShots));
}

}  // namespace
