// Turns the operator's manual (Markdown) into the program folder's HELP.pdf
// with Qt's own PDF writer. Pictures (`![caption](shots/NAME.png)`) are read
// from the image folder, scaled down to the text width and captioned; a
// chapter that opens with a picture starts on a new page.

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QScreen>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Picture {
    int position;  // of the image character
    QTextImageFormat format;
    QImage image;
};

// Reads every picture of the document into its resources, scales them all
// alike so the widest fits `textWidth`, and puts each one's caption below it.
// False, after saying which, when a picture cannot be read.
bool PlacePictures(QTextDocument& document, const QDir& imageFolder, qreal textWidth,
                   const char* self) {
    std::vector<Picture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                pictures.push_back({fragment.position(), fragment.charFormat().toImageFormat(), {}});
        }
    for (Picture& p : pictures) {
        const QString path = imageFolder.filePath(p.format.name());
        p.image = QImage(path);
        if (p.image.isNull()) {
            std::fprintf(stderr, "%s: cannot read the picture %s\n", self,
                         QFile::encodeName(path).constData());
            return false;
        }
        document.addResource(QTextDocument::ImageResource, QUrl(p.format.name()), p.image);
    }
    // One scale for all, the widest fitting the text: a dialog keeps its size
    // beside the window it belongs to.
    qreal widest = 1;
    for (const Picture& p : pictures)
        widest = std::max<qreal>(widest, p.image.width());
    const qreal scale = std::min<qreal>(1.0, textWidth / widest);

    // From the end, so inserted captions do not move the pictures still to do.
    for (auto p = pictures.rbegin(); p != pictures.rend(); ++p) {
        QTextImageFormat format = p->format;
        format.setWidth(p->image.width() * scale);
        format.setHeight(p->image.height() * scale);
        const QString caption = format.property(QTextFormat::ImageAltText).toString();

        QTextCursor cursor(&document);
        cursor.setPosition(p->position);
        cursor.setPosition(p->position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
        QTextBlockFormat centred = cursor.blockFormat();
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        // A chapter opening with its picture starts a page, so that the
        // heading never stays behind at the foot of the page before.
        const QTextBlock heading = cursor.block().previous();
        if (heading.isValid() && heading.blockFormat().headingLevel() > 0) {
            QTextCursor at(heading);
            QTextBlockFormat breakBefore = heading.blockFormat();
            breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            at.setBlockFormat(breakBefore);
        }
        if (caption.isEmpty()) continue;
        // The caption on a line of the picture's own block, which does not
        // break, so that a page never parts them.
        cursor.movePosition(QTextCursor::EndOfBlock);
        QTextBlockFormat together = centred;
        together.setNonBreakableLines(true);
        together.setBottomMargin(10);
        cursor.setBlockFormat(together);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        cursor.insertText(QString(QChar::LineSeparator) + caption, italic);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s MANUAL.md OUTPUT.pdf [IMAGE_FOLDER]\n", argv[0]);
        return 2;
    }
    // Picture names are relative to IMAGE_FOLDER, else to the manual's folder.
    // Fonts need a GUI application, but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setDefaultFont(QFont("DejaVu Sans", 10));
    document.setDefaultStyleSheet("h1 { color: #1a3a6a; } h2 { color: #1a3a6a; }");
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setTitle("RX-9 Sign Portable Test Equipment - Operator's Manual");
    writer.setCreator("ZOZ");
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
    writer.setResolution(300);

    // The printed layout keeps 2 cm margins inside the page's printable width,
    // in units of the screen's resolution, which picture sizes use too.
    const qreal sourceDpi = QGuiApplication::primaryScreen()
                                ? QGuiApplication::primaryScreen()->logicalDotsPerInchX()
                                : 96.0;
    const qreal textWidth = writer.width() * sourceDpi / writer.logicalDpiX() -
                            2 * int(2 / 2.54 * sourceDpi);
    const QDir imageFolder(argc == 4 ? QString::fromLocal8Bit(argv[3])
                                     : QFileInfo(source.fileName()).absolutePath());
    if (!PlacePictures(document, imageFolder, textWidth, argv[0])) return 1;
    document.print(&writer);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.exists() || out.size() == 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
