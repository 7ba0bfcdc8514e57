// The copy commands' clipboard content read back from the clipboard, and the
// export through the save dialog's seam.

#include <sys/stat.h>

#include <cstdlib>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

#include "examples/editor/tests/qt_test_application.h"

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/editor_app.h"
#include "examples/applet/example_text.h"
#include "examples/editor/program/example_text_export.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

const std::string kJa = "\x98\x61\x95\xB6\x81\x46";  // 和文：
const std::string kEn = "\x89\x70\x95\xB6\x81\x46";  // 英文：

class CopyExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureQApplication(); }
    // Copying by pointer and size keeps the closing NUL in the string. A format that was not
    // offered gives an empty string, which fails the comparison.
    static std::string Format(const QMimeData* data, const char* name) {
        const QByteArray bytes = data->data(RegisteredFormatMimeType(name));
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
};

TEST_F(CopyExport, TheThreeCompositionsReadBackFromTheClipboard) {
    struct Case {
        std::string j, e;
        QString plain;
        std::string tw, tq;
    };
    // Labels go on each line, not each text, so x CR LF y gets two. With one text filled both
    // orders agree; with both filled, tw puts the Japanese first and tq the English. The plain
    // text reads back with LF alone.
    const Case cases[] = {
        {"x\r\ny", "", "x\ny", kJa + "x\r\n" + kJa + "y", kJa + "x\r\n" + kJa + "y"},
        {"a", "b", "a\n\nb", kJa + "a\r\n" + kEn + "b", kEn + "b\r\n" + kJa + "a"},
    };
    for (const Case& c : cases) {
        QApplication::clipboard()->setMimeData(CreateExampleMimeData(c.j, c.e));
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text(), c.plain);
        // The NUL is added as a counted string, since appending the literal "\0" would add
        // nothing.
        EXPECT_EQ(Format(data, kEditorTWClipboardFormat), c.tw + std::string(1, '\0'));
        EXPECT_EQ(Format(data, kEditorTQClipboardFormat), c.tq + std::string(1, '\0'));
    }
    // Nothing to copy: no format offered.
    std::unique_ptr<QMimeData> empty(CreateExampleMimeData("", ""));
    EXPECT_TRUE(empty->formats().isEmpty());
}

TEST_F(CopyExport, ExportWritesThePlainCompositionAndRemembersTheFirstExport) {
    mv::testing::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // Names docs as the documents folder, so the start folder comes from the temporary directory
    // and not the user's home. It must be in place before the first export.
    mv::testing::WriteFile(dir / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + (dir / "docs").string() + "\"\n");
    std::filesystem::create_directories(dir / "docs");
    applet::testing::RecordingReporter reporter;
    ExampleTextExporter exporter;
    std::vector<QString> folders;
    // No value means the user cancelled. The dialog lambda holds this by reference, so setting a
    // path later changes its reply without a new SetDialog.
    std::optional<QString> answer;
    exporter.SetDialog([&](QWidget*, const ExportDialogRequest& request) {
        folders.push_back(request.folder);
        EXPECT_EQ(request.fileName, QString::fromUtf8("無題"));
        EXPECT_EQ(request.defaultSuffix, "txt");
        return answer;
    });
    // Cancelled: nothing written, and the next export still starts in the documents folder.
    EXPECT_FALSE(exporter.ExportExampleText(nullptr, "a", "b"));
    const std::string path = (dir / "out.txt").string();
    answer = QString::fromStdString(path);
    struct Case {
        std::string j, e, file;
    };
    // The gap between the texts is two CR LF, but a first text already ending in CR LF gets only
    // one more. An empty first text leaves no gap.
    const Case cases[] = {
        {"\x82\xA0", "a", "\x82\xA0\r\n\r\na"},
        {"a\r\n", "b", "a\r\n\r\nb"},
        {"", "b", "b"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(exporter.ExportExampleText(nullptr, c.j, c.e));
        EXPECT_EQ(mv::testing::ReadFile(path), c.file);
    }
    // One cancelled and three finished exports. The third request is the first made after a
    // success, and it carries no folder.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_FALSE(folders[0].isEmpty());
    EXPECT_EQ(folders[0], folders[1]) << "a cancelled export leaves the start folder";
    EXPECT_TRUE(folders[2].isEmpty());
    EXPECT_TRUE(reporter.messages.empty());

    // A read-only file: the box, the old bytes stay.
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(exporter.ExportExampleText(nullptr, "x", "y"));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, "ファイルの保存に失敗しました");
    EXPECT_EQ(reporter.messages[0].caption, "エラー");
    EXPECT_EQ(mv::testing::ReadFile(path), "b");
}

}  // namespace
}  // namespace mv::examples
